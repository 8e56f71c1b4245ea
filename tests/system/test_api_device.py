"""The routes that lead to the device's services."""

import datetime
import re

from shell_client import properties
from smart_home import Controller
from wifi import DEVICE_ADDRESS

BAD_REQUEST = (400, "Bad Request")
UNAVAILABLE = (503, "Smart home unavailable")
NETWORK = {"ssid": "KelmoLab", "password": "kelmolab", "security": "WPA2",
           "ip_config": {"ip_method": "dhcp"}}


def test_the_status_agrees_with_the_shell_and_the_board(make_device):
    device = make_device("--first-tick", 2**32 - 5000)
    device.set(usb=1)
    device.advance(70_000)
    status = device.api("GET", "status").json
    info = properties(device.shell("device_info"))
    for value in [status["device"]["serial_number"], status["device"]["wifi_mac"],
                  status["firmware"]["version"], status["firmware"]["nwp_version"]]:
        assert value in info.values()
    assert not status["device"]["otp_valid"] and "otp_model" not in status["device"]
    # The kernel's tick has wrapped meanwhile, at 49 days, 17 hours, 2 minutes and 47 seconds.
    assert re.fullmatch(r"49d 17h 0[34]m \d\ds", status["system"]["uptime"])
    assert status["system"]["boot_time"] == 1767225600
    assert status["power"]["state"] == "charging" and status["power"]["battery_current"] > 0
    assert abs(status["power"]["battery_charge"] - 80) <= 5
    for part in status:
        assert device.api("GET", f"status/{part}").json.keys() == status[part].keys()


def test_the_clock_and_the_zone(device):
    device.api("POST", "time/timestamp", query={"timestamp": "2027-07-01T12:00:00+02:00"})
    device.api("POST", "time/timezone", query={"timezone": "New York"})
    for text in ["", "noon", "2100-01-01T00:00:00Z", "2000-01-01T00:00:00+02:00"]:
        assert device.refusal("POST", "time/timestamp", query={"timestamp": text}) == BAD_REQUEST
    for name in ["", "Atlantis", "New York" + " " * 10]:
        assert device.refusal("POST", "time/timezone", query={"timezone": name}) == BAD_REQUEST

    assert re.fullmatch(r"2027-07-01T06:0\d:\d\d-04:00", device.api("GET", "time").json["timestamp"])
    zone = {"name": "New York", "offset": "-04:00", "abbr": "EDT"}
    assert device.api("GET", "time/timezone").json == zone
    zones = device.api("GET", "time/tzlist").json["list"]
    assert zone in zones and len(zones) > 300


# Two digits of year on the clock: it holds each second from 2000 to 2099, leap days included.
CLOCK_EDGES = [
    ("2000-01-01T00:00:00Z", True),
    ("2099-12-31T23:59:59Z", True),
    ("2100-01-01T00:59:59+01:00", True),
    ("2096-02-29T23:59:59Z", True),
    ("2000-02-29T12:00:00-05:00", True),
    ("2100-01-01T00:00:00Z", False),
    ("2000-01-01T00:59:59+01:00", False),
    ("1999-12-31T23:59:59Z", False),
    ("2100-02-29T12:00:00Z", False),
    ("2097-02-29T12:00:00Z", False),
]


def utc(text):
    return datetime.datetime.fromisoformat(text).astimezone(datetime.timezone.utc)


def set_clock_over_the_api(device, text):
    """Whether the clock was set, and what it read right after."""
    with device.open_api() as client:
        # Sent together, so that the reading falls into the second that was set.
        client.socket.sendall(client.encode("POST", "time/timestamp", query={"timestamp": text})
                              + client.encode("GET", "time"))
        answer, reading = client.reply(), client.reply()
    assert answer.status == 200 or answer.error == BAD_REQUEST
    return answer.status == 200, utc(reading.json["timestamp"])


def set_clock_in_the_shell(device, text):
    answer = device.shell(f"date {text}")
    if answer == "Invalid datetime format, use ISO 8601 timestamp":
        return False, utc(device.shell("date"))
    return True, utc(re.fullmatch(r"New datetime is: (\S+)", answer)[1])


def test_the_clock_holds_what_its_calendar_can_and_refuses_the_rest(device):
    for set_clock in [set_clock_over_the_api, set_clock_in_the_shell]:
        for text, holds in CLOCK_EDGES:
            before = utc(device.api("GET", "time").json["timestamp"])
            is_set, reading = set_clock(device, text)
            assert is_set == holds, text
            if holds:
                assert reading == utc(text), text
            else:
                assert datetime.timedelta(0) <= reading - before < datetime.timedelta(seconds=10)


def test_the_name(device):
    device.api("POST", "name", {"name": 'Desk "7" \\/'})
    for body, text in [
        ({"name": "A", "x": 1}, "Bad Request"), ({"name": 7}, "Bad Request"), (["A"], "Bad Request"),
        ({"name": ""}, "Name is empty"), ({"name": "n" * 21}, "Name is too long"),
        ({"name": "é"}, "Name contains disallowed character"),
        ({"name": "  "}, "Name consists of only spaces"),
    ]:
        assert device.refusal("POST", "name", body) == (400, text)
    assert device.api("GET", "name").json == {"name": 'Desk "7" \\/'}


def test_keys_and_the_log_dump(device):
    device.pass_welcome()
    device.api("POST", "input?key=settings")
    device.wait_for_app("Settings menu")
    for key in ["", "left", "Ok"]:
        assert device.refusal("POST", f"input?key={key}") == BAD_REQUEST

    for query, path in [("", "/ext/log.txt"), ("filename=my-log_1", "/ext/my-log_1.txt")]:
        assert device.api("POST", f"log_dump?{query}").json["path"] == path
        assert b"POST /api/input" in device.read(path)
    for name in ["", "a.b", "a/b", "a%00"]:
        assert device.refusal("POST", f"log_dump?filename={name}") == BAD_REQUEST


def test_a_newer_snapshot_starts_the_timer_and_a_newer_profile_is_kept(device):
    device.pass_welcome()
    profile = device.api("GET", "kelmo/profiles/custom").json
    assert device.api("GET", "kelmo/profiles/kelmo").json["timer_settings"]["type"] == "INTERVAL"
    assert device.api("GET", "kelmo/snapshot").json["snapshot"]["type"] == "NOT_STARTED"

    now = 1767225600_000 + device.state()["time_ms"]
    running = {"snapshot_timestamp_ms": now, "snapshot": {
        "type": "SIMPLE", "card_id": profile["id"], "is_paused": False, "time_left_ms": 600_000,
        "kelmo_strip_settings": profile["kelmo_strip_settings"]}}
    device.api("PUT", "kelmo/snapshot", running)
    device.api("PUT", "kelmo/snapshot", running | {"snapshot_timestamp_ms": now - 1})
    assert device.api("GET", "kelmo/snapshot").json == running

    changed = profile | {"title": "Tea", "profile_timestamp_ms": now}
    device.api("PUT", "kelmo/profiles/custom", changed)
    assert device.api("GET", "kelmo/profiles/custom").json == changed

    assert device.refusal("PUT", "kelmo/snapshot", "") == (400, "Failed to parse snapshot")
    assert device.refusal("PUT", "kelmo/profiles/kelmo", running) == (400, "Failed to parse profile")
    for slot in ["", "/status", "/Custom"]:
        assert device.refusal("GET", f"kelmo/profiles{slot}") == (400, "Invalid profile slot name")


def test_wifi_is_scanned_joined_and_left(device):
    def status():
        return device.api("GET", "wifi/status").json

    def static(**addresses):
        return {"ip_config": {"ip_method": "static", "address": "192.168.76.9"} | addresses}

    device.set(speed=10, wifi_rssi=-61)
    device.wait_until(lambda: status() == {"state": "disconnected"})
    scan = device.api("GET", "wifi/networks").json
    assert {"ssid": "KelmoLab", "security": "WPA2", "rssi": -61} in scan["networks"]
    assert scan["count"] == len(scan["networks"])
    for members, text in [
        ({"ssid": None}, "Key ssid is missing"), ({"ssid": ""}, "ssid must not be empty"),
        ({"password": 1}, "Key password is missing"),
        ({"security": "Unsupported"}, "Unsupported is not valid security mode"),
        ({"ip_config": {}}, "Key ip_method is missing"),
        ({"ip_config": {"ip_method": "\x02"}}, "\x02 is not valid ip_method"),
        (static(address="10.0.0.300"), "Unable to parse 10.0.0.300 as a valid ip"),
        (static(mask="::1"), "Address ::1 is not IPv4"),
        (static(mask="255.255.255.0"), "Key gateway is missing"),
        ({"ssid": "Nowhere"}, "Access point not found"),
        ({"password": "guessed-it"}, "Authentication failed"),
    ]:
        assert device.refusal("POST", "wifi/connect", NETWORK | members) == (400, text)
    assert device.refusal("POST", "wifi/disconnect") == (400, "Already disconnected")

    fixed = static(mask="255.255.255.0", gateway="192.168.76.1")
    for members, method, address in [({}, "dhcp", DEVICE_ADDRESS), (fixed, "static", "192.168.76.9")]:
        device.api("POST", "wifi/connect", NETWORK | members)
        assert status()["ip_config"] == {"ip_method": method, "ip_type": "ipv4", "address": address}
        assert device.refusal("POST", "wifi/connect", NETWORK) == (400, "Already connected")
        assert device.refusal("GET", "wifi/networks") == (400, "Scan not possible when connected")
        device.api("POST", "wifi/disconnect")
    assert b"KelmoLab" not in device.read("/ext/apps_data/wifi/settings.json")
    device.set(wifi="refusing")
    assert device.refusal("GET", "wifi/networks") == (503, "Generic error")


def test_ble_is_switched_on_and_off(device):
    def status():
        return device.api("GET", "ble/status", expect=None).json.get("status")

    device.wait_until(lambda: status() in ("enabled", "disabled"))
    for route, name in [("enable", "enabled"), ("disable", "disabled")]:
        device.api("POST", f"ble/{route}")
        assert status() == name
    assert device.refusal("DELETE", "ble/pairing") == (503, "Unable to remove pairing")


def test_the_smart_home_is_paired_switched_and_left(device):
    hub = Controller(device)
    assert device.api("GET", "smart_home/pairing").json == {
        "fabric_count": 0, "latest_pairing_status": {"value": "never_started"}}
    codes = device.api("POST", "smart_home/pairing").json
    assert codes["qr_code"].startswith("MT:") and int(codes["available_until"]) > 1767225660_000
    hub.commission(codes["manual_code"])
    device.wait_until(lambda: device.api("GET", "smart_home/pairing").json["fabric_count"] == 1)
    latest = device.api("GET", "smart_home/pairing").json["latest_pairing_status"]
    assert latest["value"] == "completed_successfully" and 0 <= latest["timestamp"] - 1767225600 < 600

    assert device.refusal("POST", "smart_home/switch", {"state": "on"}) == BAD_REQUEST
    assert device.refusal("POST", "smart_home/switch", {"state": True, "startup": "x"}) == UNAVAILABLE
    device.wait_until(hub.is_on)
    device.api("POST", "smart_home/switch", {"state": False, "startup": "toggle"})
    device.wait_until(lambda: device.api("GET", "smart_home/switch").json == {"state": False})

    device.set(matter="unprovisioned")
    assert device.refusal("POST", "smart_home/pairing") == UNAVAILABLE
    device.api("DELETE", "smart_home/pairing")
    device.wait_for_boot(2)


def test_the_account_without_a_cloud(device):
    assert device.api("GET", "account/info").body == b'{"linked":false}\n'
    assert device.api("GET", "account/status").json == {"status": "disconnected"}
    assert device.refusal("POST", "account/link") == (400, "Not connected")
    device.api("DELETE", "account")

    backend = {"server_url": "mqtt://broker.test", "client_cert_type": "none"}
    assert device.refusal("PUT", "account/backend", backend) == (400, "Malformed request")
    backend["ignore_server_cert"] = False
    device.api("PUT", "account/backend", backend)
    invalid = backend | {"server_url": "http://broker.test"}
    assert device.refusal("PUT", "account/backend", invalid) == (400, "Invalid value")
    assert device.api("GET", "account/backend").json == backend


def test_updates_without_a_server(device):
    assert device.api("GET", "update/status").json["check"]["available_version"] == ""
    device.api("POST", "update/abort_download")
    assert device.refusal("GET", "update/changelog") == (400, "Version parameter missing")
    assert device.refusal("GET", "update/changelog?version=r9") == (400, "Changelog not available")
    for query, code in [("", "version_missing"), ("version=r9", "not_available")]:
        assert device.api("POST", f"update/install?{query}", expect=400).json["error_code"] == code

    device.wait_until(lambda: device.api("GET", "update/status").json["install"]["is_allowed"])
    for _ in range(2):
        status, text = device.refusal("POST", "update", b"no archive" * 100)
        assert status == 400 and text.startswith("Update bundle unpack failed: ")

    device.api("POST", "update/autoupdate", {"interval_start": "7:5", "interval_end": "23:59"})
    device.api("POST", "update/autoupdate", {"is_enabled": False})
    for time in ["24:00", "7:60", "7", "-1:00"]:
        change = {"is_enabled": True, "interval_end": time}
        assert device.refusal("POST", "update/autoupdate", change) == BAD_REQUEST
    assert device.api("GET", "update/autoupdate").json == {
        "is_enabled": False, "interval_start": "07:05", "interval_end": "23:59"}
    assert device.api("GET", "status/system").json["auto_update_enabled"] is False


def test_apps_that_are_not_there(device):
    assert device.api("GET", "apps/list").json == {"apps": []}
    assert device.api("POST", "apps/stage", b"no archive" * 100, expect=400).json == {
        "error": "Cannot unpack", "error_code": "unpack_error"}
    assert device.refusal("POST", "apps/quit") == (409, "application is not running")
    for key in ["", "7", "7x"]:
        assert device.refusal("POST", f"apps/install?install_key={key}") == BAD_REQUEST
    for method, route in [("POST", "apps/launch"), ("GET", "apps/settings"), ("DELETE", "apps")]:
        assert device.refusal(method, route) == BAD_REQUEST
        assert device.refusal(method, f"{route}?app_id=absent") == (404, "Not Found")
