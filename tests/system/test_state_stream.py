"""The state stream over WebSockets and BLE, decoded by Google's library. MQTT's: test_cloud.py."""

import json
import re

import pytest

from ble_central import connect_central
from smart_home import Controller
from state_stream import PING, PONG, StatusSocket, decode, members, next_update, picture
from wifi import DEVICE_ADDRESS, join_wifi


@pytest.fixture
def connect(device):
    sockets = []

    def open_socket(**first_message):
        sockets.append(StatusSocket(device, **first_message))
        return sockets[-1]

    yield open_socket
    for socket in sockets:
        socket.close()


def snapshot_of(client):
    client.ask(enable=True, send="all")
    return max(client.take_all(), key=lambda state: len(state.updates))


def inputs_of(states):
    return [value for state in states for name, value in members(state) if name == "input"]


def draw(device, text):
    element = {"id": "a", "type": "text", "text": text, "font": "normal", "color": "#FF8000FF"}
    device.api("POST", "display/draw",
               {"application_name": "test", "priority": 100, "elements": [element]})


def shown(device):
    """The front display, once it has caught up and at the brightness that keeps the colours."""
    device.api("POST", "display/brightness", query={"value": 100})
    device.advance(2000)
    return device.front()


def send_queues(device):
    """The bytes that wait in each open connection of the web server."""
    return list(map(int, re.findall(r"(\d+) +\S+:80 +\S+ +ESTABLISHED", device.shell("netstat"))))


def test_a_client_that_connects_during_the_first_boot_is_served(connect):
    assert "frame" in dict(members(snapshot_of(connect())))


def test_a_snapshot_holds_the_whole_state(device, connect):
    join_wifi(device).advance(1000)
    device.api("POST", "time/timezone", query={"timezone": "Berlin"})
    device.api("POST", "time/timestamp", query={"timestamp": "2030-07-01T12:00:00Z"})
    device.api("POST", "audio/volume", query={"volume": 29, "silent": 1})
    draw(device, "Hello")
    screen = shown(device)

    snapshot = snapshot_of(connect())
    state = dict(members(snapshot))
    assert list(state) == ["brightness", "power", "audio_volume", "matter", "auto_update_state",
                           "timer", "timer_profiles", "ble", "device_name", "timezone", "wifi",
                           "frame"]
    assert 0 < snapshot.timestamp - 1_909_137_600_000 < 120_000
    assert (state["brightness"].manual.brightness, state["audio_volume"].volume) == (100, 29)
    assert state["power"].known.battery_charge_percent == (
        device.api("GET", "status/power").json["battery_charge"])
    assert not state["matter"].HasField("state") and not state["ble"].HasField("remote_address")
    assert state["auto_update_state"].HasField("interval")
    assert json.loads(state["timer"].json.data) == device.api("GET", "kelmo/snapshot").json
    assert [(each.name, json.loads(each.json.data)) for each in state["timer_profiles"].profiles] == [
        (name, device.api("GET", f"kelmo/profiles/{name}").json) for name in ["kelmo", "custom"]]
    zone, wifi = state["timezone"], state["wifi"]
    assert (zone.name, zone.offset, zone.abbr) == ("Berlin", 60, "CEST")
    assert (wifi.active.ssid, wifi.active.security, wifi.active.rssi < 0) == ("KelmoLab", 3, True)
    assert [(ip.address, ip.netmask) for ip in wifi.ip_addresses] == [
        (DEVICE_ADDRESS, "255.255.255.0")]
    assert screen.getbbox() and picture(state["frame"]).tobytes() == screen.tobytes()


def test_changes_arrive_while_a_client_is_enabled(device, connect):
    device.pass_welcome()
    client = connect(send="all")
    device.advance(2000)
    assert client.take_all() == [] and "bad request" in device.console()

    snapshot_of(client)
    device.key("ok")
    device.turn(-1)
    device.switch("apps")
    device.advance(1000)
    assert [" ".join(str(event).split()) for event in inputs_of(client.take_all())] == [
        "button_event { }", "button_event { action: RELEASE }", "encoder_event { delta: -1 }",
        "switch_event { position: APPS }"]

    device.api("POST", "audio/volume", query={"volume": 7, "silent": 1})
    assert next_update(client.receive, "audio_volume").volume == 7
    Controller(device).commission()
    matter = next_update(client.receive, "matter", lambda value: value.fabric_count == 1)
    assert matter.state.timestamp > 0
    device.api("POST", "update/check", expect=None)
    next_update(client.receive, "update_check", lambda check: check.unavailable.reason == 1)
    client.send(PONG)
    draw(device, "Busy")
    screen = shown(device)
    frames = [value for state in client.take_all() for name, value in members(state) if name == "frame"]
    assert picture(frames[-1]).tobytes() == screen.tobytes()

    # An hour back on the clock is no reason to wait, and a still picture is not sent again.
    device.api("POST", "time/timestamp", query={"timestamp": "2001-01-01T00:00:00Z"})
    client.send(PONG)  # or a ping may fall into these seconds and hold the stream
    client.take_all()
    device.advance(3000)
    heartbeats = client.take_all()
    assert len(heartbeats) >= 2 and not any("frame" in dict(members(each)) for each in heartbeats)

    client.ask(enable=False)
    client.take_all()
    device.advance(2000)
    assert client.take_all() == []


def test_four_clients_are_served_within_their_limit_and_a_fifth_is_refused(device, connect):
    clients = [connect(enable=True) for _ in range(4)]
    fifth = connect()
    refusal = fifth.receive()
    assert refusal.HasField("error") and (refusal.error.cause, refusal.error.severity) == (0, 0)
    assert fifth.frame() is None

    for client in clients:
        client.take_all()
    for _ in range(100):
        device.turn(1)
        device.advance(10)
    device.advance(1100)
    for client in clients:
        states = client.take_all()
        windows = (states[-1].timestamp - states[0].timestamp) // 1000 + 2
        assert len(inputs_of(states)) == 100 and 11 <= len(states) <= 11 * windows

    # The next client gets the slot, and nothing of what was waiting in it.
    for _ in range(20):
        device.turn(1)
    clients[0].close()
    device.wait_until(lambda: len(send_queues(device)) == 3)
    successor = connect(enable=True)
    assert inputs_of([successor.receive(), successor.receive()]) == []


def test_a_client_that_stops_reading_holds_up_nobody_and_loses_its_slot(device, connect):
    draw(device, "A picture that is not too plain")
    stalled = connect(enable=True)
    device.advance(2000)
    heap = device.free_heap()

    def is_blocked():
        stalled.send(PONG)
        for _ in range(20):
            stalled.ask(send="all")
        device.advance(100)
        waiting = send_queues(device)
        device.advance(300)
        return waiting == send_queues(device) != [0]

    device.wait_until(is_blocked)
    reader, *_ = [connect(enable=True) for _ in range(3)]
    for second in range(22):
        device.advance(1000)
        device.api("POST", "name", {"name": f"Desk {second}"})
        next_update(reader.receive, "device_name", lambda value: value.name == f"Desk {second}")
        assert device.free_heap() > heap - 100_000

    # The other two never answered a ping either.
    assert not any(connect(enable=True).receive().HasField("error") for _ in range(3))
    assert connect().receive().HasField("error")


def test_a_silent_client_gets_one_ping_and_is_then_closed(device, connect):
    client = connect()
    device.advance(10_000)
    assert client.frame() == (PING, b"")
    client.send(PONG)
    client.take_all()
    device.advance(20_100)
    assert [client.frame(), client.frame()] == [(PING, b""), None]
    assert device.api("GET", "status/ws", expect=405).headers["Allow"] == "GET"


def test_a_ble_central_gets_the_same_stream(device):
    draw(device, "Over the air")
    screen = shown(device)
    central = connect_central(device)
    waiting = []

    def receive():
        if not waiting:
            waiting.extend(device.wait_until(central.messages, step_ms=100))
        return decode(waiting.pop(0))

    assert picture(next_update(receive, "frame")).tobytes() == screen.tobytes()
    device.api("POST", "name", {"name": "Hall"})
    assert next_update(receive, "device_name").name == "Hall"
