"""The settings apps that need no network, used by the keys and read off the back display."""

import re

import pytest

from owner import Owner


@pytest.fixture
def owner(device):
    return Owner(device)


def volume(device):
    return device.api("GET", "audio/volume").json["volume"]


def brightness(device):
    return device.api("GET", "display/brightness").json["value"]


def test_sound(device, owner):
    device.api("POST", "audio/volume", query={"volume": 42})
    owner.open_settings("Sound", "Sound settings")
    assert owner.sees("45%")

    device.api("POST", "audio/volume", query={"volume": 0})
    device.wait_until(lambda: not owner.sees("45%") and owner.sees("0%"))
    samples = device.state()["sound"]["samples"]
    owner.turn(-1)
    owner.turn(3)
    assert owner.sees("15%") and device.state()["sound"]["samples"] > samples

    owner.press("ok")
    owner.expect_settings_menu("Sound")
    assert owner.sees_focused("15%")
    device.power_cut()
    assert volume(device) == 15


def test_brightness(device, owner):
    device.api("POST", "display/brightness", query={"value": 30})
    device.api("POST", "display/brightness", query={"value": "auto"})
    owner.open_settings("Brightness", "Brightness settings")
    lights = device.state()["lights"]
    assert (lights["preset"], lights["color"]) == ("static", "#ffffff")
    assert not owner.sees("Level")

    owner.choose("Mode")
    owner.turn(-1)
    assert owner.sees("30 %") and brightness(device) == "30"
    owner.press("ok")
    owner.choose("Level")
    owner.turn(2)
    assert brightness(device) == "40"

    # The level vanishes in the middle of its edit, which goes on in the mode.
    device.api("POST", "display/brightness", query={"value": "auto"})
    device.wait_until(lambda: not owner.sees("Level"))
    owner.turn(-1)
    owner.press("ok", "back")
    owner.expect_settings_menu("Brightness")
    assert owner.sees_focused("40%")
    device.power_cut()
    assert brightness(device) == "40"


def test_a_quick_turn_loses_no_step_of_the_brightness_to_a_slow_card(device, owner):
    device.api("POST", "display/brightness", query={"value": 0})
    owner.open_settings("Brightness", "Brightness settings")
    owner.choose("Level")
    device.set(card_fault="slow")
    for _ in range(16):
        device.turn(1)
        device.advance(100)
    device.advance(20_000)
    assert owner.sees("80 %") and brightness(device) == "80"


def test_time(device, owner):
    device.shell("timezone Tokyo")
    owner.open_settings("Time", "Time settings")
    assert owner.sees_focused("JST")
    owner.choose("Time zone")
    assert owner.sees_focused("UTC+09:00, Tokyo")
    owner.choose("UTC+09:30, Darwin")
    assert owner.sees_focused("ACST")
    owner.choose("Time format", "Time format")
    owner.turn(1)
    owner.press("ok", "back", "back")
    owner.expect_settings_menu("Time")

    device.power_cut()
    assert "Darwin" in device.shell("timezone")
    owner.open_settings("Time", "Time settings")
    assert owner.sees("12h")


def test_about(device, owner):
    device.api("POST", "name", {"name": "Desk #7"})
    owner.open_settings("About device", "About")
    owner.choose("General")
    serial = re.search(r"uid\s*: (\w{24})", device.shell("device_info"))[1].lower()
    assert owner.sees("Desk #7") and owner.sees(serial[:18]) and owner.sees(serial[18:])
    owner.press("back")

    owner.choose("Firmware")
    device.wait_until(lambda: owner.turn(1) or owner.sees("0d 00h 00m"), 30, step_ms=1)
    owner.press("back")
    assert owner.sees_focused("Firmware")

    owner.choose("Open-Source Libs", "Mongoose")
    assert owner.sees("GPLv2") and owner.scan() == "https://mongoose.ws"
    owner.press("back")
    assert owner.sees_focused("Mongoose")
    owner.press("back", "back")
    owner.expect_settings_menu("About device")


def test_developer_mode_adds_the_debug_apps_to_the_menu(device, owner):
    owner.open_settings("System", "System Settings")
    owner.press("back")
    owner.expect_settings_menu("System")
    with pytest.raises(AssertionError):
        owner.focus("Debug apps")

    owner.open_settings("System", "System Settings")
    owner.choose("Debug", "Dev mode")
    owner.turn(1)
    device.power_cut()
    owner.open_settings("Debug apps", "Debug app list")
    owner.choose("Dummy")
    owner.wait_for("Hello There")
    owner.press("back")
    device.wait_for_app("Settings menu")


def test_restart_and_power_readings(device, owner):
    owner.open_settings("System", "System Settings")
    owner.choose("Power", "Info")
    owner.wait_for("Charging")
    device.set(usb=0)
    owner.wait_for("Discharging")
    owner.press("back")

    owner.choose("Restart device")
    owner.press("ok")  # Cancel
    assert owner.sees_focused("Restart device") and device.boots() == 1
    owner.choose("Restart device", "Restart")
    device.switch("apps")
    device.wait_for_boot(2)


def test_shutting_down_waits_for_the_cable_to_go(device, owner):
    owner.open_settings("System", "System Settings")
    owner.choose("Power", "Shut down")
    for usb, text in [(0, "Shut down device?"), (1, "Unplug USB cable"), (0, "Shut down device?")]:
        device.set(usb=usb)
        owner.wait_for(text)
    owner.choose("Yes")
    device.wait_until(lambda: device.state()["cpu"] == "off")


def test_factory_reset_needs_charge_and_a_confirmation(device, owner):
    device.write("/ext/mine.txt", "kept")
    device.set(usb=0, battery=20)
    device.power_cut()
    owner.open_settings("System", "System Settings")
    owner.choose("Factory reset")
    assert owner.sees_focused("Cancel")
    owner.choose("Reset")
    owner.wait_for("Charge your KELMO Strip")
    device.set(usb=1, battery=90)
    owner.wait_for("You can continue at 40%")
    device.wait_until(lambda: owner.sees_focused("Cancel"), 600_000, step_ms=2000)
    device.advance(10_000)  # while the charge goes on rising
    assert device.read("/ext/mine.txt") == b"kept"

    boots = device.boots()
    owner.choose("Reset")
    device.wait_until(lambda: device.boots() > boots, 600_000, step_ms=500)
    assert "mine.txt" not in device.shell("storage list /ext")


def test_a_factory_reset_without_a_recovery_image_says_so(device, owner):
    for command in ("sysctl debug 1", "sysctl storage_bkp_unlock 1",
                    "storage remove /bkp/recovery/update.json"):
        device.shell(command)
    owner.open_settings("System", "System Settings")
    owner.choose("Factory reset", "Reset")
    owner.wait_for("Factory reset failed", timeout_ms=120_000)
    owner.press("back")
    assert owner.sees_focused("Factory reset") and device.boots() == 1
