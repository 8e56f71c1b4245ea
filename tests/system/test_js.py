"""The engine, the bindings other than fetch, and the `js` command."""

import json

import pytest

import scripts
from scripts import check, run

STORE = "/ext/apps_data/jsrunner/app.kelmo.cli.localstorage.json"
NEEDS_NEW = "!TypeError: Class constructor cannot be invoked without 'new'"
INVALID_THIS = '!TypeError: Invalid "this" value'

LANGUAGE = """undefined NaN Infinity globalThis Object Function Array String Boolean Number Symbol
BigInt Date RegExp Math JSON Promise Proxy Map Set WeakMap WeakSet WeakRef Atomics ArrayBuffer
SharedArrayBuffer DataView Int8Array Uint8Array Uint8ClampedArray Int16Array Uint16Array Int32Array
Uint32Array Float32Array Float64Array BigInt64Array BigUint64Array Error EvalError RangeError
ReferenceError SyntaxError TypeError URIError AggregateError eval isNaN isFinite parseInt parseFloat
decodeURI decodeURIComponent encodeURI encodeURIComponent"""
BINDINGS = """console listen setTimeout setInterval clearTimeout clearInterval URL Headers Request
Response fetch localStorage AbortController DOMException FormData"""


def test_the_globals_and_their_argument_rules(device):
    names = run(device, "console.log(...Object.getOwnPropertyNames(globalThis))")
    assert set(names.split()) == set(LANGUAGE.split() + BINDINGS.split())
    check(device, [
        ("setTimeout(() => {})", "!Error: Wrong argument count"),
        ("clearInterval(0, 1)", "!Error: Wrong argument count"),
        ("listen('input')", "!TypeError: At least 2 arguments required"),
        ("listen(1, Date)", "!TypeError: String argument required"),
        ("listen('input', 1)", "!TypeError: Function argument required"),
        ("listen('click', Date)", "!TypeError: Unknown event type"),
        ("{ const stop = listen('input', Date); try { listen('input', Date) } finally { stop() } }",
         "!TypeError: Handler override is forbidden"),
        ("localStorage.getItem()", "!TypeError: At least 1 arguments required"),
        ("localStorage.clear.call(new Headers)", INVALID_THIS),
        ("URL('http://a')", NEEDS_NEW),
        ("FormData()", NEEDS_NEW),
        ("new AbortController", "{}"),
        ("new URL('a.b/c')", "!TypeError: Invalid URL"),
        ("new URL({toString() { throw 7 }})", "!7"),
        ("URL.prototype.href", INVALID_THIS),
        ("{ const u = new (class extends URL {})('udp://h:12/a?b=1');"
         "  return [`${u}`, u.origin, u.protocol, u.host, u.hostname, u.port, u.pathname, u.search] }",
         '["udp://h:12/a?b=1","udp://h:12","udp:","h:12","h","12","/a","?b=1"]'),
        ("(function deeper() { deeper() })()", "!InternalError: ..."),
        ("JSON.parse('['.repeat(200000))", "!SyntaxError: ..."),
        ("{ for (let i = 0; i < 50000; i++) { const a = {}; a.a = a } return 'collected' }",
         '"collected"'),
    ])


def test_dates_follow_the_device(device):
    device.shell("timezone St Johns")
    device.shell("date 2031-01-15T12:00:00Z")
    check(device, [
        ("new Date().toISOString().slice(0, 15)", '"2031-01-15T12:0"'),
        ("[new Date().getTimezoneOffset(), new Date(2031, 6).getTimezoneOffset()]", "[210,150]"),
        ("[new Date(8.64e15).getUTCFullYear(), new Date(-8e15).getHours() < 24]", "[275760,true]"),
    ])


def test_timers(device):
    assert run(device, """
        const log = text => () => console.log(text);
        console.log(setTimeout(log("first"), 300), setTimeout(log("text is 10 ms"), "500"));
        for (const id of [undefined, null, NaN, "0", -1, 2 ** 32]) clearTimeout(id);
        clearInterval(setTimeout(log("cleared"), 20));
        setTimeout(() => { throw new RangeError("late") }, 100);
        setTimeout(() => { throw Symbol() }, 101);
        const start = Date.now();
        let count = 0;
        const id = setInterval(() => {
          if (++count < 3) return;
          clearInterval(id);
          console.log(Date.now() - start >= 25);
        }, NaN);
        const last = setInterval(() => { clearInterval(last); setTimeout(log("not over"), 10) }, 400);
    """).split("\n") == ["0 1", "text is 10 ms", "true", "Uncaught: RangeError: late",
                         "Uncaught exception", "first", "not over"]


def test_keys_reach_the_listener_but_a_long_back_does_not(device):
    device.write(scripts.PATH, """
        const stop = listen("input", event => {
          if (event.action != "repeat") console.log(Object.values(event).join());
          if (event.key == "start") stop();
          throw "ignored";
        });
        console.log("listening")""")
    with device.open_shell() as shell:
        shell.start(f"js {scripts.PATH}")
        shell.read_until(b"listening\r\n")
        device.turn(1)
        device.turn(-1)
        device.key("ok")
        device.key("back", hold_ms=400)
        device.key("start")
        assert shell.finish().split() == [
            "encoder,clockwise,1", "encoder,counterclockwise,-1", "ok,press", "ok,short",
            "ok,release", "back,press", "back,release", "start,press"]


def test_local_storage(device):
    device.write(STORE, '{"format_version": 2, "data": {"old": "x"}}')
    check(device, [
        ("localStorage.length", "0"),
        ("{ localStorage.setItem(1, 2); localStorage.setItem('b', 'é\\n') }", "undefined"),
        ("[-1, 0, '1', 2, Symbol()].map(i => localStorage.key(i))", '[null,"1","b",null,null]'),
        ("localStorage.setItem('big', 'x'.repeat(200000))", "!Error: Local storage is full"),
        ("localStorage.setItem('big', '\"'.repeat(70000))", "!Error: Local storage is full"),
        ("localStorage.removeItem(1)", "undefined"),
    ])
    assert json.loads(device.read(STORE)) == {"format_version": 1, "data": {"b": "é\n"}}
    check(device, [("[localStorage.getItem('b'), localStorage.getItem('c')]", '["é\\n",null]')])

    unreadable = " " * 300_000
    device.write(STORE, unreadable)
    check(device, [("localStorage.setItem('a', 1)", "!Error: Local storage database cannot be saved"),
                   ("localStorage.getItem('a')", '"1"')])
    assert device.read(STORE) == unreadable.encode()


def test_modules(device):
    device.write("/ext/lib/a.js", "export {b} from './deep/b.js'")
    device.write("/ext/lib/deep/b.js", "export const b = 42")
    device.write("/ext/js/cycle.js", "import './other.js'; import './absent.js'")
    device.write("/ext/js/other.js", "import './cycle.js'")
    unparsed = "Error running script: Parse exception"
    for source, output, logged in [
        ("import {b} from '../lib/a.js'; console.log(b)", "42", ""),
        ("let 1", unparsed, "Error parsing script: SyntaxError"),
        ("import './absent.js'", unparsed, "Cannot open file /ext/js/absent.js"),
        ("console.log(1); import {c} from '../lib/a.js'", unparsed, "Error linking modules: Syntax"),
        ("setInterval(Date, 10); throw 'early'", "", "Error running script: early"),
        ("setInterval(Date, 10); await sleep(20); throw 'late'", "", "Error running script: late"),
        ("for (const name of ['cycle', 'other']) await import(`./${name}.js`).catch(Date)", "", ""),
        ("x=>{};" * 42_000, "Error running script: Out of memory", "possibly out of memory"),
    ]:
        assert run(device, source) == output, source[:80]
        assert logged in device.console()

    for size, output in [(256_000, ""), (256_001, "Error running script: Failed to read script file")]:
        device.write(scripts.PATH, " " * size)
        assert device.shell(f"js {scripts.PATH}") == output


def test_endless_scripts_leave_the_device_alive_and_can_be_stopped(device):
    for endless in [
        "for (;;) try { for (;;); } catch {}",
        "for (;;) new Promise(() => { for (;;); })",
        "for (;;) (async () => { for (;;); })()",
        "for (;;) await 0",
        "(function again() { try { again() } finally { again() } })()",
        "setInterval(() => { for (;;); }, 10)",
        "for (;;) clearTimeout(setTimeout(Date, 10))",
        "/(a*)*b/.test('a'.repeat(64))",
        "[].includes.call({length: 2 ** 53 - 1}, 1)",
        "for (;;) fetch('http://127.0.0.1/api/version')",
        "setInterval(() => { for (let i = 0; i < 50; i++) fetch('http://127.0.0.1/api/version') }, 10)",
    ]:
        device.write(scripts.PATH, f"console.log('running'); {endless}")
        with device.open_shell() as shell:
            shell.start(f"js {scripts.PATH}")
            shell.read_until(b"running\r\n")
            device.advance(100)
            device.api("GET", "version")
            assert device.shell("js") == "Error allocating JS context: Out of resources", endless
            device.shell("js -k")
            shell.finish()
    assert device.state()["script_ram"] == 0


@pytest.mark.parametrize("greedy", [
    "const all = []; for (;;) try { all.push({}) } catch {}",
    "try { new ArrayBuffer(2 ** 30) } catch {}",
    "for (;;) setTimeout(Date, 1e6)",
])
def test_running_out_of_memory_is_left_to_the_supervisor(device, greedy):
    device.write(scripts.PATH, greedy)
    with device.open_shell() as shell:
        shell.start(f"js {scripts.PATH}")
        device.wait_for_log("JS fatal event received with code 1")
        assert device.shell("js") == "Error allocating JS context: Out of resources"
    device.power_cut()
    assert device.state()["script_ram"] == 0
    assert run(device, "console.log('again')") == "again"


def test_the_command_and_its_repl(device):
    assert device.shell("js -k -i a").startswith("Usage: js [-i app_id] [filename]")
    assert device.shell("js -i .a") == "Error allocating JS context: Invalid App ID"
    with device.open_shell() as shell:

        def enter(line):
            shell.send(line + "\r")
            shell.read_until(b"\r\n")

        shell.start("js")
        shell.read_until(b"JS>: ")
        for line, output in [
            ("let a = 1", b"undefined\r\n"),
            ("throw 'up'", b"\x1b[1;31mup\x1b[0m\r\n"),
            ("a + 2".ljust(200), b"3\r\n"),
            ("console.info(a, '')", b"\x1b[1;33m1\x1b[0m \x1b[1;33m\x1b[0m\r\nundefined\r\n"),
        ]:
            enter(line)
            assert shell.read_until(b"JS>: ") == output
        # The line end counts towards the limit, so 200 characters are the most; no new prompt.
        shell.send("a".ljust(201) + "\r")
        assert shell.read_until(b"\r\n").endswith(b"\rToo long")
        enter("a +")
        assert shell.read_until(b"JS>: ").endswith(b"\x1b[0m\r\nError: Parse exception\r\n")

        enter("(async () => { for (;;) await 0 })(); 'spinning'")
        shell.read_until(b"spinning\r\n")
        device.shell("js -k")
        shell.read_until(b"JS>: ")
        enter("a")
        assert shell.read_until(b"JS>: ") == b"1\r\n"
        enter("exit")
        assert shell.finish() == ""
