"""The HTTP client and TLS, through the `fetch` command, against servers on the host."""

import contextlib
import random
import re
import ssl

import pytest
from cryptography.hazmat.primitives.asymmetric import rsa

from servers import CA_BUNDLE, Authority, Drip, HttpServer, device_ca, endless_head
from wifi import ROUTER_ADDRESS, join_wifi

TLS_1_2, TLS_1_3 = ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3


@pytest.fixture
def authority(tmp_path):
    return Authority(tmp_path)


@pytest.fixture
def online(device, authority):
    authority.install(device)
    return join_wifi(device)


def raw(data):
    return lambda connection: connection.sendall(data)


def stalling(data):
    def answer(connection):
        connection.sendall(data)
        connection.recv(1)

    return answer


def test_a_request_goes_out_as_given_and_the_body_is_printed_harmlessly(online):
    with HttpServer({"/a": b"one\x07\x1b[2J\xff\ttwo"}) as server:
        assert online.shell(f"fetch server.test:{server.port}/a?b=c") == (
            "one\\x07\\x1b[2J\\xff\ttwo")
        extra = " ".join(f"-H N{n}:{n}" for n in range(13))
        output = online.shell(f"fetch -v -X PUT -d 'a b' {extra} {server.url}/missing")
        assert output.startswith("HTTP/1.0 404") and output.endswith("Not found")

    get, put = server.requests
    assert get.line == "GET /a?b=c HTTP/1.0"
    assert [name for name, _ in get.headers] == ["Host", "User-Agent", "Accept", "Connection"]
    assert get.headers[0] == ("Host", "server.test")
    assert (put.line, put.body) == ("PUT /missing HTTP/1.0", b"a b")
    assert put.headers[4:] == [("Content-length", "3"), *((f"N{n}", str(n)) for n in range(12))]


def test_bad_arguments_are_named_above_the_usage(device):
    device.write("/ext/c", "x")
    for arguments, complaint in [
        ("", "No URL specified"),
        ("-z a", "Invalid arguments"),
        ("-a both a", "Invalid client auth type"),
        ("-a cert a", "No certificate file specified"),
        ("-a cert -C /ext/c a", "No private key file specified"),
        ("-a cert -C /ext/k -K /ext/c a", "Certificate file does not exist"),
        ("-a cert -C /ext/c -K /ext/k a", "Private key file does not exist"),
    ]:
        assert device.shell(f"fetch {arguments}").startswith(f"Error: {complaint}\nUsage:")


def test_a_download_is_kept_only_if_it_is_whole(online):
    head = b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"
    cases = {
        "/whole": (stalling(head + b"x" * 1000), None),
        "/unsized": (raw(b"HTTP/1.0 200 OK\r\n\r\n" + b"x" * 1000), None),
        "/cut": (raw(head + b"x" * 600), "Incomplete response body"),
        "/closed": (raw(b""), "Connection closed without a response"),
        "/half_a_head": (raw(head[:25]), "Connection closed without a response"),
        "/silent": (stalling(b""), "Inactivity timeout"),
        "/long_head": (raw(head.replace(b"\r\n\r\n", b"\r\nX: %s\r\n\r\n" % (b"a" * 7900))
                           + b"x" * 1000), None),
        "/endless_head": (endless_head, "Response head too large"),
        "/stalled": (stalling(head + b"x" * 600), "Inactivity timeout"),
    }
    with HttpServer({path: answer for path, (answer, _) in cases.items()}) as server:
        for path, (_, error) in cases.items():
            with online.open_shell() as shell:
                shell.start(f"fetch -o /ext/got/file {server.url}{path}")
                if error == "Inactivity timeout":
                    online.wait_until(lambda: server.requests[-1].path == path, step_ms=1)
                    online.advance(7000)
                output = shell.finish()
            assert re.findall("Error: (.*)", output) == ([error] if error else []), path
            if error:
                assert "file" not in online.shell("storage list /ext/got"), path
            else:
                assert online.read("/ext/got/file") == b"x" * 1000, path


def test_a_server_that_drips_is_cut_off(online):
    drip = Drip(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n")
    with HttpServer({"/drip": drip}) as server, online.open_shell() as shell:
        shell.start(f"fetch {server.url}/drip")
        online.wait_until(drip.connected.is_set, step_ms=1)
        # Never idle for long, and never more than a byte in 4 s.
        for _ in range(12):
            drip.drip()
            online.advance(4000)
        drip.stop()
        output = shell.finish()
    assert re.findall("Error: (.*)", output) == ["Transfer too slow"]


def test_the_progress_line_stays_within_its_bar(online):
    overlong = raw(b"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n" + b"x" * 30)
    with HttpServer({"/small": b"x" * 1000, "/overlong": overlong}) as server:
        for path, sizes in [("small", "1000 B/1000 B"), ("overlong", "30 B/10 B")]:
            output = online.shell(f"fetch -o /ext/f {server.url}/{path}")
            assert re.search(rf"Downloaded: 100% \[={{20}}\] +[\d.]+ KiB/s, {sizes}", output)


def test_some_responses_have_no_body_whatever_length_they_name(online):
    routes = {f"/{status}": stalling(b"HTTP/1.1 %d X\r\nContent-Length: 5\r\n\r\n" % status)
              for status in (200, 204, 304)}
    with HttpServer(routes) as server:
        for method, status in [("HEAD", 200), ("GET", 204), ("GET", 304)]:
            assert online.shell(f"fetch -X {method} {server.url}/{status}") == ""


def test_a_server_that_cannot_be_reached_is_an_error(online):
    with HttpServer() as server:
        pass
    assert "Error: socket error" in online.shell(f"fetch {server.url}")
    assert "DNS lookup failed" in online.shell("fetch nowhere.invalid")


def test_tls_carries_a_large_file_in_both_versions(online, authority):
    content = random.Random(1).randbytes(500_000)
    rsa_key = rsa.generate_private_key(65537, 2048)
    for version, name, key in [(TLS_1_2, "TLSv1.2", None), (TLS_1_3, "TLSv1.3", None),
                               (TLS_1_2, "TLSv1.2", rsa_key), (TLS_1_3, "TLSv1.3", rsa_key)]:
        body = content[:1000] if key else content
        with HttpServer({"/": body}, authority.server_context(version=version, key=key)) as server:
            assert "Error" not in online.shell(f"fetch -o /ext/f {server.url}")
        assert server.requests[0].tls_version == name
        assert online.read("/ext/f") == body


def test_several_handshakes_run_side_by_side(online, authority):
    context = authority.server_context(client_ca=device_ca(online))
    with HttpServer({"/": "welcome"}, context) as server, contextlib.ExitStack() as stack:
        shells = [stack.enter_context(online.open_shell()) for _ in range(4)]
        for shell in shells:
            shell.send(f"fetch -a device {server.url}\r")
        assert all(shell.finish().endswith("\nwelcome") for shell in shells)


@pytest.mark.parametrize("version", [TLS_1_2, TLS_1_3])
def test_a_server_must_prove_its_name_unless_that_is_waived(online, authority, tmp_path, version):
    for context, host in [
        (Authority(tmp_path).server_context(version=version), "server.test"),
        (authority.server_context("other.test", version), "server.test"),
        (authority.server_context(version=version), ROUTER_ADDRESS),
        (authority.server_context(version=version, years=(2024, 2025)), "server.test"),
    ]:
        with HttpServer({"/": "secret"}, context) as server:
            url = f"https://{host}:{server.port}"
            assert online.shell(f"fetch {url}") == "Error: TLS handshake: -0x2700"
            assert not server.requests
            assert online.shell(f"fetch -k {url}") == "secret"


def test_a_clock_that_has_not_been_set_refuses_no_recent_certificate(online, authority):
    with HttpServer({"/": "welcome"}, authority.server_context(years=(2030, 2031))) as server:
        assert online.shell(f"fetch {server.url}") == "welcome"
        online.api("POST", "time/timestamp", query={"timestamp": "2031-01-01T00:00:01Z"})
        assert online.shell(f"fetch {server.url}") == "Error: TLS handshake: -0x2700"


def test_the_coprocessor_proves_the_device_to_a_server(online, authority):
    context = authority.server_context(version=TLS_1_3, client_ca=device_ca(online))
    with HttpServer({"/": "welcome"}, context) as server:
        assert online.shell(f"fetch {server.url}").startswith("Error")
        assert online.shell(f"fetch -a device {server.url}") == "welcome"
        assert online.state()["signatures"] == 1

        online.set(signer="refusing")
        assert online.shell(f"fetch -a device {server.url}") == (
            "Error: Failed to establish TLS connection")
    assert [request.client_name for request in server.requests] == ["Simulated KELMO Strip"]

    # The device's key cannot sign in TLS 1.2, which must fail cleanly.
    online.set(signer="ok")
    context = authority.server_context(version=TLS_1_2, client_ca=device_ca(online))
    with HttpServer({"/": "welcome"}, context) as server:
        assert online.shell(f"fetch -a device {server.url}").startswith("Error: TLS handshake")


def test_a_client_certificate_may_come_from_files(online, authority):
    certificate, key = (path.read_text() for path in authority.issue("client.test"))
    online.write("/ext/crt.pem", certificate)
    online.write("/ext/key.pem", key)
    online.write("/ext/crt.der", ssl.PEM_cert_to_DER_cert(certificate))
    online.write("/ext/key.der", ssl.PEM_cert_to_DER_cert(key.replace("PRIVATE KEY", "CERTIFICATE")))
    with HttpServer({"/": "welcome"}, authority.server_context(client_ca=authority.path)) as server:
        for files, output in [
            ("-C /ext/crt.pem -K /ext/key.pem", "welcome"),
            ("-C /ext/crt.der -K /ext/key.der", "welcome"),
            ("-C /ext/crt.pem -K /ext/crt.pem", "Error: Failed to establish TLS connection"),
        ]:
            assert online.shell(f"fetch -a cert {files} {server.url}") == output
    assert [request.client_name for request in server.requests] == ["client.test"] * 2


def test_the_factory_bundle_loads_and_one_beyond_the_limit_does_not(device, authority):
    device.wait_for_log("Load CA bundle OK")
    for size, message, count in [(350_000, "Load CA bundle OK", 2), (350_001, "exceeds 350 KB", 1)]:
        device.write(CA_BUNDLE, authority.path.read_bytes().ljust(size, b"\n"))
        device.power_cut()
        device.wait_for_log(message, count)


def test_the_signing_test_reports_failures_and_recovery(device):
    with device.open_shell() as shell:
        device.set(signer="slow")
        shell.start("tls_crypto_test")
        shell.read_until(b"Failed to sign data")
        device.set(signer="ok")
        shell.read_until(b"Recovered after")
        shell.interrupt()
