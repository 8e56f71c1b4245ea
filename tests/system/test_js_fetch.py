"""What a script can fetch, and what it cannot."""

import json

from scripts import check, run
from servers import Authority, HttpServer, device_ca, endless_head
from wifi import join_wifi

MARKER = ("X-kelmostrip-fetch", "js")


def raw(data):
    return lambda connection: connection.sendall(data)


def test_requests_are_checked_before_anything_is_sent(device):
    check(device, [
        ("fetch()", "!At least 1 argument required, but only 0 passed"),
        ("fetch(1)", "!TypeError: Invalid URL"),
        ("fetch(url, 1)", "!TypeError: Invalid parameter"),
        ("fetch(url, {url: 1})", "!URL is not a string"),
        ("fetch(url + ' x')", "!Invalid URL"),
        ("fetch(url, {method: undefined})", "!Method is not a string"),
        ("fetch(url, {method: 'GET /'})", "!Invalid method"),
        ("fetch(url, {headers: 'a'})", "!Headers is not an object"),
        ("fetch(url, {headers: {a: 'b\\r\\nc: d'}})", "!Invalid header"),
        ("fetch(url, {headers: {'a:': 'b'}})", "!Invalid header"),
        ("fetch(url, {body: Symbol()})", "!Body is not a string"),
        ("fetch(url, {body: 'x'.repeat(400000)})", "!Out of memory"),
        ("fetch(url, {dispatcher: {get connect() { throw Error('no') }}})", "!Error: no"),
        ("new Request(new Request('a', {method: 1, body: 2, other: 3}), {body: 4})",
         '{"url":"a","method":1,"body":4}'),
        ("{ const h = new Headers, seen = []; h.set('a', 1); h.set('b', 2); h.set('A', 3);"
         "  h.forEach(function (value, name) { this.push(name + value) }, seen);"
         "  return [seen, [...h.entries()], [...h.keys()], h.get('B'), h.get('c'), h.has('a')] }",
         '[["A3","b2"],[["A","3"],["b","2"]],["A","b"],"2",null,true]'),
        # Each reads its body, so that all have ended before the next case asks again.
        ("{ const flood = await Promise.allSettled(Array.from({length: 100},"
         "    () => fetch(url).then(response => response.text().then(() => response.status))));"
         "  return [...new Set(flood.map(result => result.reason ?? result.value))] }",
         '[200,"Out of memory"]'),
        ("{ Object.defineProperty(Object.prototype, 'status', {set() { throw 1 }});"
         "  Request = Response = Headers = Promise = 1; return (await fetch(url)).status }", "200"),
    ], setup="const url = 'http://127.0.0.1/api/version';")


def test_responses_and_their_bodies(device):
    join_wifi(device)
    with HttpServer({
        "/json": '{"a": "é"}', "/empty": (204, b""), "/large": bytes(1_000_000),
        "/cut": raw(b"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
        "/odd": raw(b"HTTP/1.0 200 OK\r\nA: b\r\nC:\nD: e\r\n\r\n"),
        "/terse": raw(b"HTTP/1.1 201\r\nA: b\r\n\r\nabc"),
        "/stall": lambda c: (c.sendall(b"HTTP/1.0 200 OK\r\n\r\n"), c.recv(1)),
    }) as server:
        check(device, [
            ("{ const r = await get('/absent');"
             "  return [r.status, r.statusText, r.ok, r.type, r.headers.get('content-length'),"
             "          r instanceof Response, r.bodyUsed, await r.text(), r.bodyUsed] }",
             '[404,"Not Found",false,"basic","9",true,false,"Not found",true]'),
            ("(await get('/json')).json()", '{"a":"é"}'),
            ("(await get('/empty')).json()", "undefined"),
            ("(await get('/absent')).json()", "!SyntaxError: ..."),
            ("[...await (await get('/absent')).bytes()].slice(0, 2)", "[78,111]"),
            ("(await (await get('/empty')).arrayBuffer()).byteLength", "0"),
            ("(await get('/json')).blob()", "!unimplemented"),
            ("{ const r = await get('/json'); r.text(); return r.text() }", "!Body is already in use"),
            ("{ const r = await get('/json'); r.text(); r.body.getReader() }",
             "!TypeError: Data is already in use"),
            ("{ const r = await get('/json'); r.body.getReader(); r.body.cancel() }",
             "!TypeError: Invalid state: body is locked"),
            ("[...(await get('/odd')).headers.keys()]", "[]"),
            ("{ const r = await get('/terse'); return [r.status, r.statusText, await r.text()] }",
             '[201,"","abc"]'),
            ("(await get('/cut')).text()", "!Incomplete response body"),
            ("{ const r = (await get('/cut')).body.getReader(); await r.read();"
             "  return [await r.read(), await r.closed.catch(String), await r.read()] }",
             '[{"value":"Incomplete response body","done":true},"cancelled",{"done":true}]'),
            # The stream outlives its response, and a read its reader.
            ("{ const body = (await get('/absent')).body; await sleep(200);"
             "  return (await body.getReader().read()).value.length }", "9"),
            ("{ const r = (await get('/stall')).body.getReader(), pending = r.read();"
             "  return [await r.cancel(5), await pending, await r.closed] }",
             '[{"value":5,"done":true},{"done":true},null]'),
            ("(await get('/large')).text()", "!Out of memory"),
            ("{ let size = 0; for await (const c of (await get('/large')).body) size += c.length;"
             "  return size }", "1000000"),
        ], setup=f"const get = path => fetch('{server.url}' + path);")

        server.requests.clear()
        run(device, f"""
            const url = "{server.url}/json";
            const many = Object.fromEntries([..."abcdefghijkl"].map(name => [name, 1]));
            await fetch(url, {{method: "PUT", body: "é", headers: many}});
            await fetch(url, {{headers: {{"x-KELMOSTRIP-fetch": "no", "My-X-kelmostrip-fetch": 1}}}});
        """)
        many, marked = server.requests
        assert (many.line, many.body) == ("PUT /json HTTP/1.0", "é".encode())
        assert many.headers[-12:] == [(name, "1") for name in "abcdefghijk"] + [MARKER]
        assert [header for header in marked.headers if "fetch" in header[0]] == [MARKER]


def test_requests_side_by_side_each_fail_on_a_head_without_end(device):
    join_wifi(device)
    free = device.free_heap()
    with HttpServer({"/endless": endless_head}) as server:
        check(device, [
            ("{ const all = await Promise.allSettled(Array.from({length: 12}, () => fetch(url)));"
             "  return [...new Set(all.map(result => result.reason))] }",
             '["Response head too large"]'),
        ], setup=f"const url = '{server.url}/endless';")
    device.wait_until(lambda: device.free_heap() >= free - 4096, step_ms=500)


def test_the_device_shows_its_certificate_only_when_the_script_asks(device, tmp_path):
    authority = Authority(tmp_path)
    authority.install(device)
    join_wifi(device)
    tls = authority.server_context(client_ca=device_ca(device))
    with HttpServer({"/": "welcome"}, tls=tls) as server:
        check(device, [("get(true)", '"welcome"'), ("get(false)", "!...")], setup=f"""
            const get = async useDeviceKey =>
              (await fetch("{server.url}/", {{dispatcher: {{connect: {{useDeviceKey}}}}}})).text();""")
    assert [request.client_name for request in server.requests] == ["Simulated KELMO Strip"]


def test_no_request_gets_past_the_allow_list(device):
    device.write("/ext/precious", "x")
    target = "/api/storage/remove?path=/ext/precious"
    second = f"DELETE {target} HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
    attacks = [[f"http://{host}{path}", {"method": "DELETE"}]
               for host in ("127.0.0.1", "10.0.4.20")
               for path in (target, "/" + target, target.replace("/api/", "/api/time/../"),
                            target.replace("/api/", "/api/display/draw/%2e%2e/%2e%2e/"))]
    attacks += [["http://127.0.0.1" + target, {"method": "delete", "headers": headers}]
                for headers in ({MARKER[0]: "no"}, {"": ""}, {" a": "b"}, {"a": "\0"}, {"a": "\x7f"},
                                {"a": "b" * 9000}, {str(n): "" for n in range(40)})]
    attacks += [["http://127.0.0.1" + path, {"method": method, "headers": headers, "body": body}]
                for path in ("/api/version", "/api/storage/write?path=/ext/precious", "/")
                for method in ("GET", "POST", "OPTIONS")
                for headers, body in (({}, second), ({"Content-Length": 0}, second),
                                      ({"Transfer-Encoding": "chunked"}, "0\r\n\r\n" + second))]
    attacks += [[f"http://127.0.0.1:{port}/", {"method": "POST", "body": "\rstorage remove /ext/precious\r"}]
                for port in (23, 65536 + 23)]
    outcomes = run(device, f"""
        for (const [url, init] of {json.dumps(attacks)}) {{
          await attempt(async () => (await fetch(url, init)).status);
        }}
        await sleep(200)""").split("\n")
    assert len(outcomes) == len(attacks) and outcomes[0] == "403"
    assert outcomes[-2:] == ["!Invalid URL"] * 2
    assert device.read("/ext/precious") == b"x"
    # Without the marker, the same request does work.
    device.api("DELETE", target)
    assert "not exist" in device.shell("storage stat /ext/precious")
