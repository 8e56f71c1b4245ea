"""BLE, between the HTTP API and a central."""

import json
import random

import pytest

from ble_central import ADDRESS, Central, connect_central
from device import PanelError
from shell_client import properties
from state_stream import decode, members, picture


def status(device):
    return device.api("GET", "ble/status").json


def bar_icons(device):
    return device.back().crop((148, 0, 160, 12)).tobytes()


def test_pairing_lasts_until_it_is_forgotten(device):
    central = Central(device)
    device.wait_until(lambda: central.status() == "ready")
    device.advance(500)
    assert status(device) == {"status": "disabled"}
    assert device.api("DELETE", "ble/pairing", expect=503).error[1] == "Unable to remove pairing"
    hidden = bar_icons(device)

    device.api("POST", "ble/enable")
    assert status(device) == {"status": "enabled"}
    waiting = device.wait_until(lambda: (icons := bar_icons(device)) != hidden and icons)
    central.connect()
    assert status(device) == {"status": "connected", "address": ADDRESS}
    device.wait_until(lambda: bar_icons(device) not in (hidden, waiting))

    device.power_cut()
    with pytest.raises(PanelError, match="paired with another"):
        central.connect("02:00:00:00:00:02")
    assert status(device) == {"status": "connectable"}
    device.wait_until(lambda: bar_icons(device) == waiting)

    central.connect()
    device.api("DELETE", "ble/pairing")
    assert status(device) == {"status": "enabled"}
    central.connect("02:00:00:00:00:02")

    device.api("POST", "ble/disable")
    device.power_cut()
    device.advance(2000)
    assert status(device) == {"status": "disabled"}


def test_a_radio_that_fails_stays_in_error(device):
    connect_central(device)
    device.set(ble="failing")
    assert device.api("POST", "ble/disable", expect=503).error[1] == "Unable to stop BLE"
    device.set(ble="ok")
    assert device.api("POST", "ble/enable", expect=503).error[1] == "Unable to start BLE"
    device.api("GET", "ble/status", expect=503)


def test_the_standard_services_follow_the_device(device):
    central = connect_central(device)
    info = properties(device.shell("device_info"))
    assert central.read("serial_number").decode() == info["u5_hardware_uid"]
    assert central.read("software_revision").decode() == info["u5_firmware_commit"]
    assert central.read("hardware_revision") == b"17"
    assert central.read("appearance") == b"\xc0\x00"

    device.api("POST", "name", {"name": "Desk"})
    device.wait_until(lambda: central.read("device_name") == b"Desk\0")

    device.wait_until(lambda: central.read("battery_status") == b"\x00\xa3\x04")
    assert 75 <= central.read("battery_level")[0] <= 85
    device.advance(1000)  # The notification of that value may still be on the air.
    central.receive("battery_status")
    device.set(usb=0)
    device.advance(5000)
    assert central.receive("battery_status") == [b"\x00\xc1\x04"]


def test_http_crosses_in_values_of_237_bytes(device):
    central = connect_central(device)
    content = random.Random(1).randbytes(5000)
    assert central.request("POST", "/api/storage/write?path=/ext/f", content)[0] == 200
    assert device.read("/ext/f") == content

    central.start_request("GET", "/api/storage/read?path=/ext/f")
    number, values = central.finish_session()
    assert number == 2 and b"".join(values).endswith(content)
    assert max(map(len, values)) == len(values[0]) == 237


def test_the_central_starts_a_session_over(device):
    central = connect_central(device)
    device.advance(1000)
    central.write("uart_rx", b"GET /api/ver")
    central.write("uart_cnt", b"\0\0")
    central.write("uart_cnt", b"\1\0\0\0")
    central.write("uart_rx", b"sion HTTP/1.1\r\nConnection: close\r\n\r\n")
    number, values = central.finish_session()
    assert number == 1 and values[0].startswith(b"HTTP/1.1 200")

    central.write("uart_rx", b"half a request")
    # A value too long for the counter is refused at once, rather than left to time out.
    with pytest.raises(PanelError, match="refused by the device"):
        central.write("uart_cnt", bytes(5))
    central.write("uart_cnt", bytes(4))
    assert central.finish_session() == (0, [])
    central.start_request("GET", "/api/version")
    assert central.finish_session()[0] == 1

    # So does the device, when the central has stopped listening.
    device.set(ble="stalled")
    central.start_request("GET", "/")
    device.wait_for_log("Session reset by timeout", step_ms=500)
    device.set(ble="ok")
    assert central.finish_session()[0] == 0
    code, body = central.request("GET", "/api/ble/status")
    assert (code, json.loads(body)["status"]) == (200, "connected")


@pytest.mark.parametrize("unfinished", [
    b"GET /api/ver",
    b"POST /api/name HTTP/1.1\r\nContent-Length: 90000\r\n\r\n{\"name\": ",
])
def test_a_request_left_unfinished_starts_the_session_over(device, unfinished):
    central = connect_central(device)
    started = device.advance(0)
    central.write("uart_rx", unfinished)
    assert central.finish_session() == (0, [])
    # Well before the server would give up on it.
    assert 5_000 <= device.advance(0) - started < 15_000
    assert "Session reset, the request was left unfinished" in device.console()
    assert central.request("GET", "/api/version")[0] == 200


def test_a_central_can_switch_the_radio_off_under_itself(device):
    central = connect_central(device)
    central.start_request("POST", "/api/ble/disable")
    device.wait_until(lambda: status(device) == {"status": "disabled"})
    assert connect_central(device).request("GET", "/api/version")[0] == 200


def test_the_state_stream_runs_while_connected_at_the_pace_of_the_central(device):
    central = connect_central(device)
    device.wait_until(lambda: central.receive("hm10_tx"), step_ms=100)
    device.api("POST", "name", {"name": "Streamed"})
    device.advance(3000)
    updates = dict(each for message in central.messages() for each in members(decode(message)))
    assert updates["device_name"].name == "Streamed"
    assert picture(updates["frame"]).size == (72, 16)

    def messages_in(ms):
        device.set(speed=0)
        central.messages()
        device.advance(ms)
        return len(central.messages())

    assert messages_in(10_000) in (9, 10, 11)
    device.set(ble="stalled")
    device.advance(30_000)
    device.set(ble="ok")
    assert messages_in(20_000) in (3, 4, 5)

    central.disconnect()
    central.connect()
    assert messages_in(10_000) in (9, 10, 11)
