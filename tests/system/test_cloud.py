"""The cloud link against a real broker: presence, linking, the proxy and the state stream."""

import datetime
import glob
import json
import re
import subprocess

import pytest

from cloud import ACCOUNT, SETTINGS, STATE, Broker, Cloud, backend, connect_device
from servers import Authority, device_ca
from state_stream import decode, members, next_update
from wifi import join_wifi, restart_and_rejoin

REFUSAL = b"HTTP/1.1 422 Unprocessable Entity\r\n\r\n"
OVERLOADED = b'{"error":"Resource Limit Reached"}\n'
CLOSED = "MQTT Connection closed"


@pytest.fixture
def cloud(tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        yield cloud


@pytest.fixture
def linked(device, cloud):
    cloud.adopt(device)
    return device


def account(device):
    return device.api("GET", "account/info").json


def status(device):
    return device.api("GET", "account/status").json["status"]


def saved(device):
    return json.loads(device.read(STATE))["values"]


def use_backend(device, *settings, **more):
    device.api("PUT", "account/backend", backend(*settings, **more))


def times_of(device, text):
    return [int(time) for time in re.findall(rf"(?m)^(\d+) .*{text}", device.console())]


# The connection


def test_the_device_announces_itself_and_the_broker_announces_its_end(device, cloud):
    assert status(device) == "disconnected"
    assert device.api("POST", "account/link", expect=400).json["error"] == "Not connected"
    assert device.api("GET", "account/backend").json == backend("default", "default")
    join_wifi(device)
    use_backend(device, cloud.broker.url)

    presence = cloud.receive("presence")
    version = re.search(r"u5_firmware_version\s*: (.*)", device.shell("device_info"))[1]
    assert (presence.qos, presence.payload.decode()) == (
        1, f'{{"firmware_version":"{version}","api_version":"27.14.0","status":"online"}}')
    assert re.fullmatch("[0-9a-f]{24}", cloud.serial) and status(device) == "connected"
    log = cloud.broker.log()
    assert re.search(
        rf"as kelmostrip-[0-9a-f]{{16}} \(p5, c1, k600, u'KelmoStrip device {cloud.serial}'\)", log)
    assert "Will message specified (20 bytes) (r0, q1)" in log
    assert "link/token (QoS 2)" in log and "sessions/" not in log

    device.stop()
    assert cloud.receive_json("presence") == {"status": "offline"}


def test_a_backend_is_refused_unless_it_is_valid_and_saved(device):
    for body, error in [({"server_url": "mqtt://a", "client_cert_type": "none"}, "Malformed request"),
                        (backend("mqtt://" + "a" * 58), "Malformed request"),
                        (backend("http://a"), "Invalid value")]:
        assert device.api("PUT", "account/backend", body, expect=400).json["error"] == error
    use_backend(device, "mqtts://a:1", "custom", True)
    device.power_cut()
    assert status(device) == "disconnected"
    device.set(card="none")
    device.api("PUT", "account/backend", backend("mqtt://b"), expect=400)
    assert device.api("GET", "account/backend").json == backend("mqtts://a:1", "custom", True)


def test_tls_proves_both_ends(device, tmp_path):
    authority = Authority(tmp_path)
    authority.install(device)
    certificate, key = authority.issue()
    clients = tmp_path / "clients.pem"
    clients.write_bytes(device_ca(device).read_bytes() + authority.path.read_bytes())
    tls = (f"certfile {certificate}\nkeyfile {key}\ncafile {clients}\n"
           "require_certificate true\nuse_identity_as_username true")
    join_wifi(device)

    with Broker(tmp_path, tls=tls) as broker, Cloud(broker) as cloud:
        use_backend(device, broker.tls_url, "none")
        device.wait_until(lambda: "peer did not return a certificate" in broker.log())
        by_address = broker.tls_url.replace("server.test", "192.168.76.1")
        use_backend(device, by_address, "default")
        device.wait_for_log("Certificate verification failed")
        # Its files are missing, so TLS cannot start; the login must not go out without it.
        use_backend(device, broker.tls_url, "custom")
        device.wait_for_log("Failed to load client certificates")
        device.wait_until(lambda: "unexpected eof" in broker.log())
        assert not re.search("as kelmostrip|wrong version number", broker.log())

        use_backend(device, broker.tls_url, "default")
        cloud.wait_until_online()

        for path, name in zip(authority.issue("my-strip"), ["device.crt", "device.key"]):
            device.write(f"/ext/apps_assets/mqtt/{name}", path.read_bytes())
        use_backend(device, by_address, "custom", True)
        cloud.wait_until_online()
        assert "u'my-strip'" in broker.log()


def test_a_lost_broker_is_tried_ever_more_slowly_and_then_caught_up_with(linked, cloud):
    cloud.disconnect()
    closes = len(times_of(linked, CLOSED))
    cloud.broker.kill()
    linked.wait_for_log(CLOSED, closes + 8, timeout_ms=200_000, step_ms=500)
    times = times_of(linked, CLOSED)[closes:]
    waits = [later - earlier for earlier, later in zip(times, times[1:])]
    for wait, expected in zip(waits, [2000, 4000, 8000, 16000, 32000, 60000, 60000], strict=True):
        assert expected <= wait < expected + 1500, waits
    linked.api("POST", "name", {"name": "Renamed offline"})
    offline = {"kelmo/snapshot": stamped(linked, "kelmo/snapshot", "snapshot_timestamp_ms",
                                         snapshot=countdown(5)),
               "kelmo/profiles/custom": stamped(linked, "kelmo/profiles/custom",
                                                "profile_timestamp_ms", title="Edited offline")}
    for path, body in offline.items():
        linked.api("PUT", path, body)

    cloud.broker.start()
    cloud.connect()
    cloud.take_all("state")
    profile = stamped(linked, "kelmo/profiles/kelmo", "profile_timestamp_ms", title="Edited meanwhile")
    cloud.send("kelmo/profiles/kelmo", profile, retain=True)
    linked.wait_until(lambda: status(linked) == "connected", timeout_ms=70_000, step_ms=1000)
    assert cloud.receive_json("state") == {"name": "Renamed offline"}
    assert {path: cloud.receive_json(path) for path in offline} == offline
    cloud.settle()
    linked.wait_until(lambda: linked.api("GET", "kelmo/profiles/kelmo").json == profile)

    # A session that has lasted a while starts the back-off again from the beginning.
    linked.advance(10_000)
    cloud.broker.kill()
    linked.wait_for_log(CLOSED, closes + 10, step_ms=200)
    *_, lost, retried = times_of(linked, CLOSED)[:closes + 10]
    assert 2000 <= retried - lost < 4000


def test_nothing_is_tried_while_wifi_is_down(linked, cloud):
    closes = linked.console().count(CLOSED)
    linked.set(access_point=0)
    linked.wait_until(lambda: linked.api("GET", "wifi/status").json["state"] != "connected")
    # The goodbye can reach nobody, which must not hold the connection open.
    linked.api("DELETE", "account")
    linked.advance(20_000)
    assert linked.console().count(CLOSED) == closes + 1 and not account(linked)["linked"]

    linked.set(access_point=1)
    linked.wait_until(lambda: status(linked) == "connected", step_ms=200)


# The account


def test_linking_by_pin_and_unlinking(device, cloud):
    connect_device(device, cloud.broker.url)
    cloud.wait_until_online()
    client_id = saved(device)["client_id"]
    cloud.pin = {"code": "123456", "expires_at": 12.9}
    assert device.api("POST", "account/link").json == {"code": "1234", "expires_at": 12}
    request = cloud.receive("link/request")
    assert (request.payload, request.qos) == (b"{}", 2)

    for lacking in [{"email": None}, {"token": ""}]:
        cloud.send("link/token", ACCOUNT | {"session_id": "wrong"} | lacking)
    cloud.send("link/token", ACCOUNT | {"session_id": "s" * 70})
    cloud.session = "s" * 64
    assert cloud.receive_json("state") == {"name": "KELMO Strip"}
    assert device.console().count("Link done!") == 1
    assert device.api("POST", "account/link", expect=400).json["error"] == "Already linked"

    restart_and_rejoin(device)
    assert cloud.receive("state").topic == f"sessions/{cloud.session}/up/v1/state"
    assert account(device) == {"linked": True, "id": cloud.session, "email": "ada@example.org",
                               "user_id": "u-1"}
    assert saved(device)["client_id"] == client_id
    assert not re.search("t0ps3cret|123456", device.read(STATE).decode() + device.console())

    cloud.take_all("presence")
    device.api("DELETE", "account")
    assert cloud.receive("unlink").qos == 2
    cloud.wait_until_online()
    assert account(device) == {"linked": False}
    assert saved(device)["client_id"] != client_id


def test_a_link_request_has_one_answer_and_any_text_from_the_cloud_stays_json(device, cloud):
    connect_device(device, cloud.broker.url)
    cloud.wait_until_online()
    odd = '"\\\x01'
    for pins, outcome in [
        ([{"expires_at": 5}], (503, {"error": "PIN request timeout"})),
        ([{"code": "1" + odd, "expires_at": 5}, {"code": "2222", "expires_at": 6}],
         (200, {"code": "1" + odd, "expires_at": 5})),
    ]:
        heard = device.console().count("Link PIN received")
        with device.open_api() as api:
            api.start("POST", "account/link")
            cloud.receive("link/request")
            for pin in pins:
                cloud.send("link/otp", pin)
            device.wait_for_log("Link PIN received", heard + sum("code" in pin for pin in pins))
            device.advance(3000)
            reply = api.reply()
            assert (reply.status, reply.json) == outcome
            assert api.rest() == b""

    # The session names topics, where control characters have no place.
    linked = ACCOUNT | {"session_id": 's"\\', "user_id": odd, "email": "ada" + odd}
    cloud.send("link/token", linked)
    device.wait_until(lambda: account(device)["linked"])
    assert account(device) == {"linked": True, "id": linked["session_id"],
                               "email": linked["email"], "user_id": linked["user_id"]}


def test_the_cloud_can_end_the_link(linked, cloud):
    cloud.send("gone")
    cloud.wait_until_online()
    assert account(linked) == {"linked": False}
    assert saved(linked)["client_id"] != "desk" and saved(linked)["token"] == ""


def test_a_refused_login_keeps_the_link_but_refused_topics_end_it(linked, cloud, tmp_path):
    folder = tmp_path / "strict"
    folder.mkdir()
    passwords, rules = folder / "passwords", folder / "rules.json"
    rules.write_text(json.dumps({"defaultACLAccess": {"subscribe": False}}))
    [plugin] = glob.glob("/usr/lib/*/mosquitto_dynamic_security.so")

    def broker_expecting(token):
        user = f"KelmoStrip device {cloud.serial}"
        subprocess.run(["mosquitto_passwd", "-c", "-b", passwords, user, token], check=True)
        return Broker(folder, f"password_file {passwords}\nplugin {plugin}\n"
                              f"plugin_opt_config_file {rules}")

    with broker_expecting("another") as broker:
        use_backend(linked, broker.url)
        linked.wait_for_log("MQTT Connect error, code 0x87")
        assert account(linked)["linked"]
    with broker_expecting(ACCOUNT["token"]) as broker:
        use_backend(linked, broker.url)
        linked.wait_for_log("Outdated or invalid credentials, resetting")
        assert account(linked) == {"linked": False}


# The timer


def stamped(device, path, key, **changes):
    """What the API has under `path`, changed, and stamped with the device's time."""
    device.advance(1100)
    now = datetime.datetime.fromisoformat(device.api("GET", "time").json["timestamp"]).timestamp()
    return device.api("GET", path).json | changes | {key: int(now) * 1000}


def countdown(minutes):
    settings = {"theme": "kelmo", "show_work_phase_only": False, "trigger_smart_home": False}
    return {"type": "SIMPLE", "card_id": "00000000-0000-0000-0000-000000000000", "is_paused": True,
            "time_left_ms": minutes * 60_000, "kelmo_strip_settings": settings}


@pytest.mark.parametrize("path, key, first, second", [
    ("kelmo/profiles/custom", "profile_timestamp_ms", {"title": "Call"}, {"title": "Lunch"}),
    ("kelmo/snapshot", "snapshot_timestamp_ms", {"snapshot": countdown(5)}, {"snapshot": countdown(9)}),
])
def test_the_newer_side_wins_in_both_directions(linked, cloud, path, key, first, second):
    from_cloud = stamped(linked, path, key, **first)
    cloud.send(path, from_cloud)
    cloud.settle()
    linked.wait_until(lambda: linked.api("GET", path).json == from_cloud)

    local = stamped(linked, path, key, **second)
    linked.api("PUT", path, local)
    cloud.receive_json(path, lambda body: body == local)

    # A flood of stale copies and echoes changes nothing, and stops nobody.
    for stale in [from_cloud, local] * 20:
        cloud.send(path, stale, qos=0)
    cloud.settle()
    linked.advance(500)
    assert linked.api("GET", path).json == local


# The proxy


def post(path, body):
    return f"POST /api/{path} HTTP/1.1\r\nContent-Length: {len(body)}\r\n\r\n{body}".encode()


def test_the_api_is_reached_through_the_broker(linked, cloud):
    assert cloud.http(post("name", '{"name":"Hall"}')).endswith(b'{"result":"OK"}\n')
    cloud.receive_json("state", lambda body: body == {"name": "Hall"})

    # One response beyond the limit of the send buffer must not block those after it.
    content = bytes(range(256)) * 300
    linked.write("/ext/big.bin", content)
    assert cloud.http(b"GET /api/storage/read?path=/ext/big.bin HTTP/1.1\r\n\r\n").endswith(content)

    # A reply to HEAD ends with its head, whatever length that names.
    head = cloud.http(b"HEAD /api/version HTTP/1.1\r\n\r\n")
    assert head.startswith(b"HTTP/1.1 405 ") and head.endswith(b"\r\n\r\n")

    for refused in [b"", b"DELETE /api/account HTTP/1.1\r\n\r\n",
                    b"GET /api/version HTTP/1.1\r\n\r\nDELETE /api/account HTTP/1.1\r\n\r\n"]:
        assert cloud.http(refused) == REFUSAL

    # Served but not answered, for want of correlation data; then one whose body never ends.
    cloud.send("http-request", post("name", '{"name":"Attic"}'), reply_to="http")
    cloud.receive_json("state", lambda body: body == {"name": "Attic"})
    cloud.send("http-request", post("name", "{}")[:-1], reply_to="http", CorrelationData=b"1")
    cloud.settle()
    linked.wait_for_log("HTTP timeout", step_ms=500)
    cloud.settle()
    assert account(linked)["linked"]


def asking_first(line, body=None):
    """A request that waits to be told to go on before it sends its body, as curl's do. Without a
    body, the five bytes that it names never come."""
    length = 5 if body is None else len(body)
    return (f"{line} HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: {length}\r\n\r\n"
            f"{body or ''}").encode()


def test_the_cloud_gets_only_final_replies(linked, cloud):
    """The web server tells a client that asks first to go on, and that is no answer to publish."""
    # A body that never comes: the server waits for it, so only the proxy's own time-out ends them.
    for index, method in enumerate(["HEAD", "GET", "POST"]):
        cloud.send("http-request", asking_first(f"{method} /api/version"), reply_to="first",
                   qos=2, CorrelationData=b"%d" % index)
    # An upload ends sooner than the proxy waits, with its own refusal, 3 s after it came. The
    # others came before it, so 5 s later their time is up.
    upload = cloud.http(asking_first("POST /api/storage/write?path=/ext/f"))
    assert upload.startswith(b"HTTP/1.1 408 ") and upload.endswith(b'{"error":"Upload timeout"}\n')
    linked.advance(5000)

    # What comes after them is answered, with its body there from the start too.
    named = cloud.http(asking_first("POST /api/name", '{"name":"Hall"}'))
    assert named.startswith(b"HTTP/1.1 200 ") and named.endswith(b'{"result":"OK"}\n')
    assert cloud.http(b"GET /api/version HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 200 ")
    # Anything published for the first three would have come before those answers.
    assert cloud.take_all("first") == []
    assert linked.console().count("HTTP timeout") == 3


def test_what_the_proxy_refuses_by_one_route_it_refuses_by_every_route(linked, cloud):
    stored = {path: linked.read(path) for path in [SETTINGS, STATE]}
    rogue = json.dumps(backend("mqtt://rogue.test:1883", ignore_server_cert=True))
    for request in [f"GET /api/storage/read?path={STATE} HTTP/1.1\r\n\r\n".encode(),
                    b"GET /api/storage/read?path=/ext/Apps_Data/MQTT./state.json HTTP/1.1\r\n\r\n",
                    b"GET /api/storage/list?path=/ext/apps_data/tokens HTTP/1.1\r\n\r\n",
                    post(f"storage/write?path={SETTINGS}", rogue),
                    # That would open the shell, which has no login, to Wi-Fi.
                    post("storage/write?path=/ext/apps_data/sysctl/settings.json",
                         '{"version": 1, "values": {"cli_wifi_enabled": true}}'),
                    f"POST /api/storage/rename?path=/ext/apps_data&new_path=/ext/x HTTP/1.1\r\n"
                    "\r\n".encode(),
                    b"DELETE /api/storage/remove?path=/ext/apps_data/web_server HTTP/1.1\r\n\r\n"]:
        response = cloud.http(request)
        assert response.startswith(b"HTTP/1.1 403 "), request
        assert response.endswith(b'{"error":"Path holds credentials or secrets"}\n'), request

    # The access mode and the tokens are the local owner's, as the account is.
    for request in [b"POST /api/access?mode=enabled HTTP/1.1\r\n\r\n",
                    post("access/tokens", '{"name":"cloud"}'),
                    b"GET /api/access/tokens HTTP/1.1\r\n\r\n",
                    b"DELETE /api/access/tokens HTTP/1.1\r\n\r\n"]:
        assert cloud.http(request) == REFUSAL, request
    assert cloud.http(b"GET /api/access HTTP/1.1\r\n\r\n").endswith(b'"mode":"disabled",'
                                                                      b'"key_valid":false}\n')
    assert linked.api("GET", "access/tokens").json == {"tokens": []}
    assert {path: linked.read(path) for path in stored} == stored


def test_a_response_too_large_to_hold_is_not_sent_in_part(linked, cloud):
    """The proxy holds a response of up to 256 KiB, and sends it whole; a larger one gets 508."""
    request = b"GET /api/storage/read?path=/ext/file.bin HTTP/1.1\r\n\r\n"
    content = bytes(range(256)) * 800
    linked.write("/ext/file.bin", content)
    cloud.send("http-request", request, reply_to="file", CorrelationData=b"1")
    response = cloud.receive("file").payload
    assert response.startswith(b"HTTP/1.1 200") and response.endswith(b"\r\n\r\n" + content)

    linked.write("/ext/file.bin", content * 2)
    cloud.send("http-request", request, reply_to="file", CorrelationData=b"2")
    linked.wait_for_log("MG_MAX_RECV_SIZE")
    refusal = cloud.receive("file")
    assert refusal.properties.CorrelationData == b"2"
    assert refusal.payload.startswith(b"HTTP/1.1 508 ") and refusal.payload.endswith(OVERLOADED)
    cloud.settle()
    assert cloud.take_all("file") == []


# The state stream


def streamed(cloud, topic="live"):
    cloud.settle()
    return [decode(message.payload) for message in cloud.take_all(topic)]


def is_streaming(device, cloud, topic="live"):
    streamed(cloud, topic)
    device.advance(2100)
    return bool(streamed(cloud, topic))


def test_a_stream_keeps_its_limit_and_loses_no_input(linked, cloud):
    limits = {"message_limits": {"max_count": 2, "interval_s": 1.5}}
    cloud.send("stream-request", limits, reply_to="live")
    first = cloud.receive("live")
    assert first.qos == 0 and "frame" in dict(members(decode(first.payload)))
    for _ in range(30):
        linked.turn(1)
        linked.advance(150)
    linked.advance(1500)

    states = [decode(first.payload), *streamed(cloud)]
    stamps = [state.timestamp for state in states]
    assert len(states) <= 2 * ((stamps[-1] - stamps[0] + 10) // 1500 + 1)
    inputs = [value for state in states for name, value in members(state) if name == "input"]
    assert [event.encoder_event.delta for event in inputs] == [1] * 30


def test_a_stream_lasts_as_long_as_it_is_asked_to(linked, cloud):
    cloud.send("stream-request", b"go")
    assert not is_streaming(linked, cloud)

    cloud.send("stream-request", b"go", reply_to="live")
    cloud.settle()
    linked.advance(30_000)
    cloud.send("stream-request", b"go")
    cloud.settle()
    linked.advance(40_000)
    assert is_streaming(linked, cloud)
    linked.advance(20_000)
    assert not is_streaming(linked, cloud)

    # Times 1000, this wraps to 704 in 32 bits.
    cloud.send("stream-request", b"go", reply_to="live", MessageExpiryInterval=4_294_968)
    cloud.send("stream-request", b"go", reply_to="other", MessageExpiryInterval=4_294_968)
    assert is_streaming(linked, cloud, "other") and not is_streaming(linked, cloud)
    cloud.send("stream-request")
    assert not is_streaming(linked, cloud, "other")

    cloud.send("stream-request", b"go", reply_to="live")
    assert is_streaming(linked, cloud)
    use_backend(linked, cloud.broker.url)
    cloud.wait_until_online()
    assert not is_streaming(linked, cloud)


def test_a_burst_of_requests_ends_with_the_last_one(linked, cloud):
    for index in range(100):
        cloud.send("stream-request", b"go" if index % 3 else b"", reply_to=f"t{index}", qos=0)
    cloud.send("stream-request", b"go", reply_to="live")
    linked.api("POST", "name", {"name": "Hall"})
    cloud.receive("live")
    linked.api("POST", "name", {"name": "Attic"})
    next_update(lambda: decode(cloud.receive("live").payload), "device_name",
                lambda value: value.name == "Attic")
