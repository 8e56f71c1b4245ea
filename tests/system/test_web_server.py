"""Routing, the static pages, the access log, and clients that misbehave."""

import contextlib
import gzip
import re
import socket
import subprocess

import pytest

from api_client import openapi
from device import ROOT
from wifi import join_wifi

WWW = "/ext/apps_assets/web_server/www"
TOO_LARGE = (413, "Payload Too Large")
DRAWING = {"application_name": "a", "elements": [
    {"id": "r", "type": "rectangle", "width": 1, "height": 1}]}


def test_the_first_matching_route_decides_the_methods(device):
    for method, path, allowed, closes in [
        ("PATCH", "wifi/status", "GET", False),
        ("GET", "account", "DELETE", False),
        ("GET", "account/link", "POST", False),
        ("POST", "status/power", "GET", False),
        ("PUT", "time", "GET", False),
        ("GET", "status/ws", "GET", False),
        ("PUT", "access", "GET, POST", False),
        ("POST", "nonexistent", "GET", False),
        ("GET", "storage/write", "POST", True),
        ("GET", "update", "POST", True),
        ("PUT", "assets/upload", "POST, DELETE", True),
        ("BREW", "version", "GET, POST, DELETE, PUT", True),
        ("BREW", "/", "GET", False),
    ]:
        with device.open_api() as client:
            client.checks_replies = False
            reply = client.request(method, path, expect=405)
            assert (reply.headers["Allow"], reply.error[1]) == (allowed, "Method Not Allowed"), path
            if closes:
                assert reply.headers["Connection"] == "close" and client.rest() == b""
            else:
                client.request("get", "version")

    odd = device.api("PUT", "access/tokens", expect=405).headers
    assert (odd["Allow"], odd["Content-Type"]) == ("GET, POST, DELETE", None)
    assert device.api("GET", "/apitimetimezone").json["name"]
    for path in ["nonexistent", "version/x", "time/tzlist/x", "%76ersion"]:
        assert device.api("GET", path, expect=404).headers["Content-Type"] == "text/html"


def test_the_preflights_offer_exactly_the_documented_operations(device):
    with device.open_api() as client:
        for path, item in openapi()["paths"].items():
            if path.startswith("/api/access/tokens/"):
                continue
            reply = client.request("OPTIONS", path.replace("{slot}", "kelmo"))
            documented = [m for m in ["GET", "POST", "DELETE", "PUT"] if m.lower() in item]
            assert reply.headers["Access-Control-Allow-Methods"] == ", ".join(documented), path
            assert reply.headers["Access-Control-Allow-Headers"] == "*" and reply.body == b""


def test_pages_are_served_plain_or_compressed(device):
    assert device.api("GET", "/").body == device.read(f"{WWW}/index.html")
    assert device.api("GET", "/style.css").headers["Content-Type"].startswith("text/css")
    assert device.api("GET", "/missing", expect=404).body == device.read(f"{WWW}/404.html")
    for path in ["/../web_server/www/index.html", "/%2e%2e/x", "/a%5c..%5cb"]:
        assert device.api("GET", path, expect=400).body == b"Invalid path"

    packed = gzip.compress(b"<p>packed")
    device.write(f"{WWW}/sub/index.html.gz", packed)
    for headers in [{}, {"Accept-Encoding": "br, gzip"}]:
        reply = device.api("GET", "/sub/", headers=headers)
        assert (reply.body, reply.headers["Content-Encoding"]) == (packed, "gzip")
    refused = device.api("GET", "/sub/", headers={"Accept-Encoding": "identity"}, expect=406)
    assert refused.body == b"Not Acceptable\n"

    device.shell(f"storage remove {WWW}/404.html")
    assert device.api("GET", "/missing", expect=404).body == b"Not found\n"


def test_each_level_of_the_access_log_adds_to_the_line(device):
    def logged(level, *request, **options):
        device.shell(f"sysctl websrv_accesslog_level {level}")
        before = len(device.console())
        device.api(*request, expect=None, **options)
        device.advance(100)
        return re.findall(r"\[I\]\[HttpApi\] 10\.0\.4\.\d+ - - (.*?)\r", device.console()[before:])

    traced = {"User-Agent": "tester", "X-Trace-Id": "t7"}
    assert logged(0, "GET", "version") == []
    assert logged(0, "GET", "nope?a=1", headers=traced) == ['"GET /api/nope?a=1" 404']
    assert logged(1, "GET", "time", headers=traced) == ['"GET /api/time" 200 "request-id: t7"']
    assert logged(1, "POST", "storage/write?path=/ext/f", b"x") == [
        '"POST /api/storage/write?path=/ext/f" -']
    assert logged(2, "GET", "time") == ['"GET /api/time" 200 "-"']
    (line,) = logged(3, "GET", "time", headers=traced)
    assert re.fullmatch(r'\[\d{4}-\S+T\S+\] "GET /api/time" 200 "tester" "request-id: t7"', line)


def test_pipelined_requests_are_answered_in_order_and_one_at_a_time(device):
    with device.open_api() as client:
        # The zone lists alone would take more than the whole heap.
        client.socket.sendall(b"".join([
            client.encode("POST", "display/brightness?value=7"),
            client.encode("POST", "display/draw", DRAWING),
            client.encode("GET", "/"),
            client.encode("GET", "display/brightness"),
            *(client.encode("GET", "time/tzlist") for _ in range(110)),
            client.encode("POST", "storage/write?path=/ext/piped", b"only the body"),
        ]))
        assert [client.reply().json for _ in range(2)] == [{"result": "OK"}] * 2
        assert client.reply().body.startswith(b"<!DOCTYPE")
        assert client.reply().json == {"value": "7"}
        client.checks_replies = False
        assert {client.reply().status for _ in range(111)} == {200}
        assert client.rest() == b""
    assert device.read("/ext/piped") == b"only the body"


def test_a_request_may_come_in_any_pieces_and_its_client_may_stop_talking(device):
    request = (b"POST /api/name HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
               b'5\r\n{"nam\r\n', b'8\r\ne":"Zed"\r\n1\r\n}\r\n', b"0\r\n\r\n")
    with device.open_api() as client:
        for piece in [*(bytes([byte]) for byte in request[0]), *request[1:]]:
            client.socket.sendall(piece)
            device.advance(200)
        client.socket.shutdown(socket.SHUT_WR)
        assert client.rest().startswith(b"HTTP/1.1 200 ")

    with device.open_api() as client:
        assert client.request("GET", "name", headers={"Connection": "close"}).json["name"] == "Zed"
        assert client.rest() == b""


def test_a_reply_that_says_close_is_the_last_on_its_connection(device):
    for method, path in [("GET", "apps/list"), ("POST", "apps/stage"), ("POST", "update"),
                         ("GET", "storage/write")]:
        with device.open_api() as client:
            assert client.request(method, path, expect=None).headers["Connection"] == "close"
            device.wait_until(client.has_spoken)
            assert client.rest() == b"", path


def closes_at_once(device, client):
    """Whether the device ends the connection within a moment once its reply has been read."""
    device.wait_until(client.has_spoken, timeout_ms=500)
    return client.rest() == b""


def test_an_http_1_0_connection_ends_with_its_reply_unless_it_asks_to_be_kept(device):
    device.write("/ext/file.bin", bytes(range(256)) * 40)
    for method, path, body, status in [
        ("GET", "version", None, 200),
        ("GET", "/", None, 200),
        ("GET", "storage/read?path=/ext/file.bin", None, 200),
        ("GET", "/missing", None, 404),
        ("GET", "nonexistent", None, 404),
        ("POST", "version", None, 405),
        ("HEAD", "version", None, 405),
        ("POST", "display/draw", DRAWING, 200),
        ("POST", "storage/write?path=/ext/f", b"x", 200),
        ("GET", "storage/write", None, 405),
    ]:
        with device.open_api() as client:
            client.request(method, path, body, expect=status, version="1.0")
            assert closes_at_once(device, client), path
        if status == 200 and method == "GET":
            with device.open_api() as client:
                for option in ["Keep-Alive", "x, keep-alive"]:
                    client.request(method, path, version="1.0", headers={"Connection": option})
                client.request(method, path)

    # An HTTP/1.0 client knows no interim replies, and would take one for the answer.
    with device.open_api() as client:
        client.start("POST", "name", version="1.0",
                     headers={"Content-Length": 14, "Expect": "100-continue"})
        device.advance(200)
        client.socket.sendall(b'{"name":"Old"}')
        assert client.reply().json == {"result": "OK"}
        assert closes_at_once(device, client)


def says(reply, option):
    """Whether the reply's Connection header lists `option`."""
    listed = ",".join(reply.headers.get_all("Connection") or [])
    return option in {word.strip().lower() for word in listed.split(",")}


def is_ended(device, client):
    """Whether the device ends the connection after the reply that has been read: it closes at
    once, or else a next request on it is answered."""
    for _ in range(15):
        if client.has_spoken():
            assert client.rest() == b""
            return True
        device.advance(20)
    client.request("GET", "version")
    return False


# Each kind of reply, and whether the device always ends the connection after it.
EVERY_KIND_OF_REPLY = [
    # The pages, and what Mongoose answers for them itself.
    ("http", "GET", "/", None, {}, 200, False),
    ("http", "GET", "/missing", None, {}, 404, False),
    ("http", "GET", "/sub/", None, {"Accept-Encoding": "identity"}, 406, False),
    ("http", "GET", "/%2e%2e/x", None, {}, 400, False),
    # The API's own replies: JSON, an error, a file streamed, others, one from another thread.
    ("http", "GET", "version", None, {}, 200, False),
    ("http", "GET", "storage/read", None, {}, 400, False),
    ("http", "GET", "nonexistent", None, {}, 404, False),
    ("http", "GET", "storage/read?path=/ext/file.bin", None, {}, 200, False),
    ("http", "GET", "screen?display=0", None, {}, 200, False),
    ("http", "GET", "time/tzlist", None, {}, 200, False),
    ("http", "POST", "display/draw", DRAWING, {}, 200, False),
    # The router's: methods, an upgrade without its key, a preflight, HEAD.
    ("http", "POST", "version", None, {}, 405, False),
    ("http", "GET", "status/ws", None, {}, 405, False),
    ("http", "OPTIONS", "storage/read", None, {}, 200, False),
    ("http", "HEAD", "version", None, {}, 405, False),
    # Refusals at the head, and an upload's result.
    ("http", "GET", "storage/write", None, {}, 405, True),
    ("http", "GET", "name", None, {"X-API-Token": "wrong"}, 403, True),
    ("http", "GET", "name", None, {"X-API-Sem-Ver": "28"}, 405, True),
    ("http", "POST", "display/draw", b" " * 100_000, {}, 413, True),
    ("http", "POST", "storage/write?path=/ext/f", b"x", {}, 200, True),
    ("wifi_http", "GET", "/", None, {}, 200, False),
    ("wifi_http", "GET", "version", None, {}, 200, False),
    ("wifi_http", "GET", "name", None, {}, 403, True),
]


@pytest.mark.parametrize("version", ["1.0", "1.1"])
def test_every_reply_says_what_becomes_of_its_connection(device, version):
    # A client that reads the reply's version keeps the connection unless it says close. One that
    # knows only HTTP/1.0 keeps it only when it says keep-alive.
    join_wifi(device)
    device.write("/ext/file.bin", bytes(range(256)) * 40)
    device.write(f"{WWW}/sub/index.html.gz", gzip.compress(b"<p>packed"))
    wrong = []
    for port, method, path, body, headers, status, always_closes in EVERY_KIND_OF_REPLY:
        for option in [None, "keep-alive", "close"]:
            with device.open_api(port) as client:
                client.checks_replies = False
                asked = headers | ({"Connection": option} if option else {})
                reply = client.request(method, path, body, expect=status, version=version,
                                       headers=asked)
                kept = [not says(reply, "close")]
                if version == "1.0":
                    kept.append(kept[0] and says(reply, "keep-alive"))
                ends = always_closes or option == "close" or (version == "1.0" and not option)
                ended = is_ended(device, client)
                if ended != ends or any(told == ended for told in kept):
                    wrong.append(f"{port} {method} {path} asking {option}: says "
                                 f"{reply.headers.get_all('Connection')} and closed: {ended}")
    assert not wrong, "\n".join(wrong)


def test_a_reply_to_head_has_no_body_and_keeps_the_framing(device):
    for path, allowed, is_kept in [
        ("version", "GET", True),
        ("/", "GET", True),
        ("nonexistent", "GET", True),
        ("storage/write?path=/ext/f", "POST", False),
    ]:
        with device.open_api() as client:
            # The length is that of the refusal's text, as a GET would have it.
            head = client.request("HEAD", path, expect=405).headers
            assert (head["Allow"], head["Content-Length"].strip()) == (allowed, "31"), path
            if is_kept:
                assert client.request("GET", "version").json == {"api_semver": "27.14.0"}
                client.socket.shutdown(socket.SHUT_WR)
            assert client.rest() == b"", path


def test_half_a_request_is_never_carried_out(device):
    with device.open_api() as cut, device.open_api() as stalled, device.open_api() as idle:
        cut.start_upload("name", 100, b'{"name":"Cut"}')
        cut.socket.shutdown(socket.SHUT_WR)
        assert cut.rest() == b""
        stalled.start_upload("name", 100, b'{"name":"Stalled"}')
        device.wait_until(stalled.has_spoken, timeout_ms=60_000, step_ms=2000)
        assert stalled.rest() == b""
        assert idle.request("GET", "name").json["name"] not in ("Cut", "Stalled")


def test_what_is_too_large_is_refused_and_nonsense_is_dropped(device):
    for body in [b" " * 3_000_000, b"[" * 40, b"[" + b"1," * 3000 + b"1]"]:
        assert device.refusal("POST", "display/draw", body) == TOO_LARGE
    assert device.refusal("GET", "name", headers={"Cookie": "x" * 9000}) == TOO_LARGE
    assert device.refusal("POST", "name", headers={"Content-Length": 2**31}) == TOO_LARGE
    refused = device.refusal("POST", "storage/write?path=/ext/f", b"x" * 1_000_000,
                             headers={"X-API-Token": "wrong"})
    assert refused == (403, "Forbidden")

    chunked = b"POST /api/name HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
    for data, answer in [
        (b"GET /" + b"a" * 300_000, b"HTTP/1.1 413 "),
        (chunked + (b"1000\r\n" + b"a" * 0x1000 + b"\r\n") * 80, b"HTTP/1.1 413 "),
        (b"HTTP/1.1 200 OK\r\n\r\n", b"HTTP/1.1 413 "),
        (chunked + b"zzzz\r\n", b""),
        (b"\x00\x01\x02\r\n\r\n", b""),
        (b"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", b""),
    ]:
        with device.open_api() as client:
            client.socket.sendall(data)
            client.socket.shutdown(socket.SHUT_WR)
            assert client.rest()[:13] == answer, data[:40]


def open_web_connections(device):
    """Those of the device's port 80 that are neither listening nor closed."""
    return [line for line in device.shell("netstat").splitlines()
            if re.search(r":80\s.*(ESTABLISHED|SYN|FIN|CLOSE|LAST)", line)]


def test_many_greedy_clients_get_508_and_leave_the_heap_as_it_was(device):
    device.pass_welcome()
    device.api("POST", "storage/write?path=/ext/big", bytes(2_000_000))
    # The shell keeps the 64 bytes that its first list of the sockets takes.
    assert not open_web_connections(device)
    before = device.free_heap()

    def answer(client):
        with contextlib.suppress(ConnectionError):
            return client.socket.recv(13, socket.MSG_PEEK)
        return b""

    def crowd(count, begin, refused=True):
        with contextlib.ExitStack() as stack:
            clients = [stack.enter_context(device.open_api()) for _ in range(count)]
            for client in clients:
                begin(client)
            if refused:
                device.wait_until(
                    lambda: any(c.has_spoken() and b" 508 " in answer(c) for c in clients))
            else:
                device.wait_until(lambda: all(c.has_spoken() for c in clients))
                # Newcomers past the limit close the clients that have waited idle longest.
                assert {answer(c)[9:12] for c in clients} <= {b"200", b""}
        # A reset that is lost in the rush leaves an idle connection behind. The server keeps
        # such connections until more than 32 wait, and then gives each 30 s for its next request.
        device.advance(10_000)
        with contextlib.ExitStack() as stack:
            for _ in range(33):
                stack.enter_context(device.open_api())
            device.advance(25_000)
        device.wait_until(lambda: not open_web_connections(device), 10_000, step_ms=500)
        assert device.free_heap() == before

    crowd(40, lambda client: client.start_upload("name", 90_000, bytes(80_000)))
    crowd(60, lambda client: client.start("GET", "storage/read?path=/ext/big"))
    crowd(115, lambda client: client.start("GET", "version"), refused=False)
    device.api("GET", "version")


@pytest.mark.parametrize("trickle", [b"", b"G"])
def test_clients_that_never_finish_a_request_cannot_keep_the_sockets(device, trickle):
    def is_served():
        for client in clients:
            with contextlib.suppress(OSError):
                client.socket.sendall(trickle)
        return device.api("GET", "version", expect=None).status == 200

    # Silent clients are idle ones, of which the oldest give way to each newcomer at once.
    with contextlib.ExitStack() as stack:
        clients = []
        while is_served() and len(clients) < 200:
            clients += [stack.enter_context(device.open_api()) for _ in range(8)]
        device.wait_until(is_served, timeout_ms=90_000, step_ms=7000)


def test_the_examples_of_the_readme_work(device):
    device.pass_welcome()
    script = re.search(r"```sh\n(api=.*?)```", (ROOT / "README.md").read_text(), re.DOTALL)[1]
    script = script.replace("8080", str(device.ports["http"]))
    output = subprocess.run(["sh", "-ec", script], capture_output=True, text=True, check=True,
                            env={"PATH": "/usr/bin:/bin"}).stdout
    assert output == '{"result":"OK"}\n' * script.count("curl")
    assert device.api("GET", "kelmo/snapshot").json["snapshot"]["type"] == "SIMPLE"
