"""No peer that stops answering, neither the radio, the link nor the card, may hang the HTTP API."""

import re
import select

import pytest

from api_client import openapi
from shell_client import PROMPT, plain

# Virtual ms. Most routes answer at once; those that wait on the radio have a bound of their own.
BOUND_MS = 15_000
ROUTE_BOUNDS_MS = {
    ("GET", "/api/wifi/networks"): 25_000,
    ("POST", "/api/wifi/connect"): 75_000,
    ("POST", "/api/wifi/disconnect"): 30_000,
}
# A slow card takes 100 ms after each write, and preparing an upload takes many.
CARD_SLACK_MS = {"slow": 30_000}

NETWORK = {"ssid": "KelmoLab", "password": "kelmolab", "security": "WPA2",
           "ip_config": {"ip_method": "dhcp"}}

# Plausible values for each parameter, by name; the routes' own checks are not what is tried here.
VALUES = {
    "mode": "disabled", "key": "back", "short_id": "abcd", "slot": "kelmo", "application_name": "app",
    "value": "50", "display": "0", "volume": "50", "silent": "0", "file": "a.bin",
    "path": "/ext/sweep", "append": "0", "new_path": "/ext/sweep2", "timestamp": "1798761600000",
    "timezone": "Europe/Berlin", "filename": "sweep", "install_key": "1", "app_id": "app",
    "version": "9.9.9",
}
ROUTE_VALUES = {("/api/access", "key"): "1234"}
BODIES = {
    ("POST", "/api/access/tokens"): {"name": "sweep"},
    ("PUT", "/api/kelmo/snapshot"): {},
    ("PUT", "/api/kelmo/profiles/{slot}"): {},
    ("POST", "/api/display/draw"): {"application_name": "app", "elements": []},
    ("DELETE", "/api/display/draw"): {},
    ("POST", "/api/audio/play"): {"path": "/ext/none.snd"},
    ("POST", "/api/name"): {"name": "Desk"},
    ("POST", "/api/wifi/connect"): NETWORK,
    ("POST", "/api/smart_home/switch"): {"on": True},
    ("PUT", "/api/account/backend"): {"address": "broker.test"},
    ("PUT", "/api/apps/settings"): {},
    ("POST", "/api/update/autoupdate"): {"enabled": False},
}
UPLOAD = b"sixteen bytes..."
# Whatever changes how the others are reached, or ends them, goes last, in this order. Removing the
# smart-home pairings restarts the device.
LAST = ["POST /api/input", "POST /api/access", "POST /api/apps/quit", "POST /api/update",
        "DELETE /api/smart_home/pairing"]


def routes():
    """(method, path with its parameters filled in, bound) for each operation of the API."""
    found = []
    for template, operations in openapi()["paths"].items():
        for method, operation in operations.items():
            if method not in ("get", "post", "put", "delete"):
                continue
            method = method.upper()
            parameters = operations.get("parameters", []) + operation.get("parameters", [])
            names = [parameter.get("name") or parameter["$ref"].rsplit("/", 1)[1]
                     for parameter in parameters]
            path = re.sub(r"\{(\w+)\}", lambda match: VALUES[match[1]], template)
            query = "&".join(f"{name}={ROUTE_VALUES.get((template, name), VALUES[name])}"
                             for name in names if name in VALUES and f"{{{name}}}" not in template)
            body = BODIES.get((method, template))
            if body is None and "requestBody" in operation:
                body = UPLOAD if "$ref" in operation["requestBody"] else {}
            bound = ROUTE_BOUNDS_MS.get((method, template), BOUND_MS)
            found.append((method, path + (f"?{query}" if query else ""), body, bound))

    def rank(route):
        request = f"{route[0]} {route[1]}"
        return next((i for i, last in enumerate(LAST, 1) if request.startswith(last)), 0)

    return sorted(found, key=rank)


@pytest.fixture
def quiet_device(make_device):
    """Waits are measured in virtual time, which moves only when the test lets it."""
    device = make_device(speed="max")
    device.set(speed=0)
    device.wait_for_log("No SSID specified")  # The radio has started.
    return device


def answer_within(device, bound_ms, *request, **options):
    """The reply, once it has begun within `bound_ms` of virtual time."""
    with device.open_api() as client:
        client.start(*request, **options)
        device.wait_until(client.has_spoken, timeout_ms=bound_ms, step_ms=250)
        return read_reply(device, client)


def read_reply(device, client):
    # The rest of a long reply waits for the device to see its first part taken; a little time is
    # enough, and more would let a slow card's writes run on into the next request.
    device.set(speed=10)
    try:
        return client.reply()
    finally:
        device.set(speed=0)


UNANSWERED_WIFI = (503, "Command timed out")
BLE_ROUTES = [("GET", "ble/status", "Unable to get BLE status"),
              ("POST", "ble/enable", "Unable to start BLE"),
              ("POST", "ble/disable", "Unable to stop BLE"),
              ("DELETE", "ble/pairing", "Unable to remove pairing")]


def test_a_silent_radio_fails_each_wifi_request_in_time_and_the_api_goes_on(quiet_device):
    device = quiet_device
    device.set(wifi="silent")
    with device.open_api() as scan, device.open_api() as other:
        scan.start("GET", "wifi/networks")
        other.start("GET", "version")
        device.wait_until(other.has_spoken, timeout_ms=16_000, step_ms=250)
        assert read_reply(device, scan).error == UNANSWERED_WIFI
        assert read_reply(device, other).status == 200
    assert answer_within(device, 26_000, "POST", "wifi/connect", NETWORK).error == UNANSWERED_WIFI
    assert answer_within(device, 1000, "GET", "wifi/status").json == {"state": "disconnected"}

    device.set(wifi="ok")
    assert answer_within(device, 16_000, "GET", "wifi/networks").json["count"] == 4
    answer_within(device, 26_000, "POST", "wifi/connect", NETWORK)
    assert answer_within(device, 1000, "GET", "wifi/status").json["state"] == "connected"
    device.set(wifi="silent")
    assert answer_within(device, 11_000, "POST", "wifi/disconnect").error == UNANSWERED_WIFI
    assert answer_within(device, 1000, "GET", "wifi/status").json == {"state": "disconnected"}


@pytest.mark.parametrize("restart, switches", [(True, {"coprocessor": "bad_crc"}),
                                               (False, {"ble": "silent"})])
def test_a_radio_that_cannot_answer_fails_each_ble_route_in_time(quiet_device, restart, switches):
    quiet_device.set(**switches)
    if restart:
        quiet_device.power_cut()  # So that the link fails as it starts.
    for method, path, text in BLE_ROUTES:
        assert answer_within(quiet_device, 6000, method, path).error == (503, text), path
    assert answer_within(quiet_device, 1000, "GET", "version").status == 200


def shell_within(device, bound_ms, line):
    """The output of a shell command, once it has ended in virtual time."""
    device.set(speed=1000)
    with device.open_shell() as shell:
        device.set(speed=0)
        shell.send(line + "\r")
        received = bytearray()

        def has_ended():
            while select.select([shell.socket], [], [], 0)[0]:
                piece = shell.socket.recv(1 << 16)
                assert piece, f"the shell closed after {received[-300:]!r}"
                received.extend(piece)
            return PROMPT in received

        device.wait_until(has_ended, timeout_ms=bound_ms, step_ms=250)
        return plain(bytes(received))


# Those that need the co-processor, with what each may say when it cannot have it.
SHELL_COMMANDS = [("tls_crypto_test", "Failed to sign data|No link to the co-processor"),
                  ("crypto_backup verify", "Data verification failed"),
                  ("status_lights 1 2 3", "Failed to set status lights color")]


def sweep(device, slack_ms=0):
    boots = device.boots()
    for method, path, body, bound in routes():
        try:
            reply = answer_within(device, bound + slack_ms, method, path, body)
        except AssertionError as failure:
            raise AssertionError(f"{method} {path}: {failure}") from None
        assert reply.status != 408, (method, path)
        if (method, path) == ("DELETE", "/api/smart_home/pairing") and reply.status == 200:
            # A stalled card holds up both the shutdown and the next start.
            device.wait_until(lambda: device.boots() > boots, timeout_ms=30_000, step_ms=250)
    # New clients wait while the device starts.
    assert answer_within(device, BOUND_MS, "GET", "version").status == 200


# Set while the device runs, or before a start of its own.
RADIO_FAULTS = [{"wifi": "refusing"}, {"wifi": "silent"}, {"access_point": 0}, {"wifi_dhcp": 0},
                {"ble": "failing"}, {"ble": "silent"}, {"ble": "stalled"}, {"matter": "silent"},
                {"matter": "unprovisioned"}, {"signer": "refusing"}, {"signer": "slow"},
                {"user_data": "silent"}]
LINK_FAULTS = [{"coprocessor": "bad_crc"}, {"coprocessor": "stalled"}]
LINK_START_FAULTS = [{"coprocessor": value} for value in ("absent", "wrong_echo", "bad_crc",
                                                         "stalled")]
CARD_FAULTS = [{"card_fault": value} for value in ("crc", "stall", "slow", "stuck")]
CARD_START_FAULTS = [{"card": "none"}]


def fault_id(switches):
    return ",".join(f"{name}={value}" for name, value in switches.items())


@pytest.mark.parametrize("switches", RADIO_FAULTS + LINK_FAULTS, ids=fault_id)
def test_every_route_answers_under_a_fault_of_a_running_radio_or_link(quiet_device, switches):
    quiet_device.set(**switches)
    quiet_device.advance(2000)
    sweep(quiet_device)


@pytest.mark.parametrize("switches", LINK_START_FAULTS + CARD_START_FAULTS, ids=fault_id)
def test_every_route_answers_when_the_link_or_the_card_fails_as_it_starts(quiet_device, switches):
    quiet_device.set(**switches)
    quiet_device.power_cut()
    quiet_device.advance(3000)
    sweep(quiet_device)
    if "coprocessor" in switches:
        for line, complaint in SHELL_COMMANDS:
            assert re.search(complaint, shell_within(quiet_device, 20_000, line)), line


@pytest.mark.parametrize("switches", CARD_FAULTS, ids=fault_id)
def test_every_route_answers_under_a_card_fault(quiet_device, switches):
    quiet_device.set(**switches, card_fault_after=0)
    sweep(quiet_device, slack_ms=CARD_SLACK_MS.get(switches["card_fault"], 0))
