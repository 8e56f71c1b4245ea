"""The settings apps for the radios and the cloud."""

from datetime import datetime

import pytest

from ble_central import Central
from cloud import ACCOUNT, Broker, Cloud, connect_device
from owner import Owner
from smart_home import Controller
from wifi import DEVICE_ADDRESS, join_wifi

FULL_BRIGHTNESS = 90  # The lights are never driven harder.


@pytest.fixture
def owner(device):
    return Owner(device)


@pytest.fixture
def cloud(tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        yield cloud


def lights(device):
    state = device.state()["lights"]
    return state["preset"], state["color"], state["brightness"]


def test_wifi(device, owner):
    def status():
        return device.api("GET", "wifi/status").json["state"]

    join_wifi(device)
    owner.open_settings("Wi-Fi", "Wifi settings")
    assert owner.sees("Connected") and owner.sees("KelmoLab")
    owner.press("ok")
    owner.choose("View IP address")
    assert owner.sees(DEVICE_ADDRESS)
    device.set(access_point=0)
    owner.wait_for("none")
    owner.press("ok", "back")
    assert owner.sees("Offline")
    device.set(access_point=1)
    owner.wait_for("Connected", timeout_ms=60_000)

    owner.press("ok")
    owner.choose("Forget network", "Cancel")
    assert status() == "connected"
    owner.choose("Forget network", "Forget")
    owner.expect_settings_menu("Wi-Fi")
    device.power_cut()
    owner.open_settings("Wi-Fi", "Wifi settings")
    assert status() == "disconnected" and owner.scan() == "https://docs.kelmo.invalid/wifi"


@pytest.mark.parametrize("app, choices", [("account_settings", []),
                                          ("matter_settings", ["Pair device"])])
def test_what_needs_wifi_leads_to_its_settings(device, owner, app, choices):
    device.pass_welcome().shell(f"loader open {app}")
    device.advance(800)
    owner.choose(*choices)
    device.wait_for_app("Wifi settings")


def test_bluetooth(device, owner):
    central = Central(device)
    owner.open_settings("Bluetooth", "Ble settings")
    assert central.status() == "advertising" and lights(device) == ("blink", "#0000ff", FULL_BRIGHTNESS)
    device.api("POST", "name", {"name": "Attic"})
    owner.wait_for("Device name: Attic")
    central.connect()
    owner.wait_for("Connected")
    owner.expect_settings_menu("Bluetooth")
    assert central.status() == "connected" and lights(device)[0] == "off"

    owner.open_settings("Bluetooth", "Ble settings")
    owner.choose("Forget device", "Cancel")
    assert device.state()["ble"]["paired"]
    owner.choose("Forget device", "Forget")
    owner.expect_settings_menu("Bluetooth")
    assert not device.state()["ble"]["paired"] and central.status() == "ready"


def test_bluetooth_pairing_mode_ends_after_five_minutes(device, owner):
    owner.open_settings("Bluetooth", "Ble settings")
    device.set(speed=0)
    device.advance(270_000)
    assert Central(device).status() == "advertising"
    device.advance(30_000)
    owner.expect_settings_menu("Bluetooth")
    assert Central(device).status() == "ready"


def test_smart_home(device, owner):
    controller = Controller(join_wifi(device))
    owner.open_settings("Smart home", "Matter settings")
    assert not owner.sees("Forget all pairings")
    owner.choose("Pair device")
    assert lights(device) == ("blink", "#ffffff", FULL_BRIGHTNESS)
    code = owner.scan()
    controller.commission(code)
    owner.wait_for("Connected")
    assert lights(device)[0] == "off"
    device.advance(1000)
    owner.press("back")

    # A result that comes while the app is closed is shown once.
    owner.choose("Pair device")
    device.switch("apps")
    device.wait_until(lambda: device.app() != "Matter settings")
    controller.commission(code)
    device.advance(10_000)
    owner.open_settings("Smart home", "Matter settings")
    assert owner.sees("Connected")
    owner.press("back", "back")
    owner.open_settings("Smart home", "Matter settings")
    assert controller.state()["fabrics"] == 2

    boots = device.boots()
    owner.choose("Forget all pairings")
    device.wait_for_boot(boots + 1)
    assert controller.state()["fabrics"] == 0


def test_smart_home_without_pairing_codes_says_so_and_can_be_left(device, owner):
    join_wifi(device).set(matter="unprovisioned")
    owner.open_settings("Smart home", "Matter settings")
    owner.choose("Pair device")
    owner.wait_for("broken on this KELMO Strip.", "Contact support.")
    owner.press("back", "back")
    owner.expect_settings_menu("Smart home")


def test_account(device, owner, cloud):
    def is_linked():
        return device.api("GET", "account/info").json["linked"]

    connect_device(device, cloud.broker.url)
    cloud.wait_until_online()
    owner.open_settings("Account", "Account settings")
    owner.choose("Get pairing code")
    owner.wait_for("Cannot connect")
    owner.press("back")

    now = datetime.fromisoformat(device.api("GET", "time").json["timestamp"]).timestamp()
    device.set(speed=0)
    cloud.pin = {"code": "AB34", "expires_at": now + 30}
    owner.open_settings("Account", "Account settings")
    owner.choose("Get pairing code")
    owner.wait_for_server("AB34")
    cloud.pin = {"code": "K7X2-too-long", "expires_at": now + 600}
    device.wait_until(lambda: not owner.sees("AB34"), 30_000, step_ms=500)
    owner.wait_for_server("K7X2")
    device.set(speed=1)
    assert not owner.sees("K7X2-") and lights(device) == ("blink", "#ffffff", FULL_BRIGHTNESS)

    cloud.send("link/token", ACCOUNT)
    cloud.wait_until_online()
    owner.wait_for_server("Connected", "a...@example.org")
    owner.press("ok")
    owner.choose("Unlink account")
    owner.press("ok")  # Cancel
    assert is_linked()
    owner.choose("Unlink account", "Unlink")
    owner.expect_settings_menu("Account")
    assert cloud.receive("unlink") and not is_linked()


def test_an_unlink_from_elsewhere_shows_at_once(device, owner, cloud):
    cloud.adopt(device)
    owner.open_settings("Account", "Account settings")
    assert owner.sees("a...@example.org")
    device.api("DELETE", "account")
    owner.wait_for_server("Get pairing code")


def test_a_silent_radio_does_not_hold_up_the_settings_menu(device, owner):
    device.pass_welcome().set(ble="silent")
    owner.open_settings("Sound", "Sound settings")


def test_bluetooth_returns_to_the_menu_when_the_radio_fails(device, owner):
    device.pass_welcome().set(ble="failing")
    device.shell("loader open ble_settings")
    owner.expect_settings_menu("Bluetooth")
