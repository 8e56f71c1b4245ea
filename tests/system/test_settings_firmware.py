"""The firmware settings, against an update server."""

import json

from owner import Owner
from updates import NEW_CONTENT, NEW_FILE, SETTINGS, VERSION, UpdateServer, make_bundle


def was_downloaded(server):
    return any(request.path == "/update.tgz" for request in server.requests)


def test_firmware(device, tmp_path):
    owner = Owner(device)
    with UpdateServer(device, tmp_path) as server:
        running = device.api("GET", "status/firmware").json["commit_hash"].removesuffix("-dirty")
        server.offer(make_bundle(), running)
        owner.open_settings("Firmware", "Firmware Settings")
        owner.choose("Check for update")
        owner.wait_for_server("Firmware is up to date", f"Current version {running}")
        owner.wait_for("Version info")

        # The result before says nothing about this check.
        del server.routes["/directory.json"]
        owner.choose("Check for update")
        owner.wait_for("Unable to check")
        owner.press("back")

        server.offer(make_bundle())
        owner.choose("Check for update")
        owner.wait_for_server("Update available", VERSION)
        owner.choose("Cancel", "Settings", "Auto-update")
        owner.turn(-1)
        owner.press("ok", "back", "back")
        owner.expect_settings_menu("Firmware")
        assert owner.sees_focused("New") and not was_downloaded(server)

        owner.open_settings("Firmware", "Firmware Settings")
        boots = device.boots()
        owner.choose("Install")
        device.wait_until(lambda: device.boots() > boots, 60_000, step_ms=50)
        assert device.read(NEW_FILE) == NEW_CONTENT
        assert not device.api("GET", "update/autoupdate").json["is_enabled"]


def test_an_update_waits_for_charge_and_then_asks_again(device, tmp_path):
    owner = Owner(device)
    with UpdateServer(device, tmp_path, autoupdate_enabled=False) as server:
        device.set(usb=0, battery=20)
        device.power_cut()
        owner.open_settings("Firmware", "Firmware Settings")
        owner.choose("Check for update")
        owner.wait_for_server("Update available")
        owner.choose("Install")
        owner.wait_for("40% needed to start update")
        device.set(usb=1, battery=90)
        owner.wait_for("You can start update at 40%")
        device.wait_until(lambda: owner.sees_focused("Install"), 600_000, step_ms=2000)
        device.advance(10_000)  # while the charge goes on rising
        assert owner.sees_focused("Install") and not was_downloaded(server)


def test_only_a_developer_chooses_the_channel(device):
    owner = Owner(device)
    owner.open_settings("Firmware", "Firmware Settings")
    owner.choose("Settings")
    assert owner.sees("Auto-update") and not owner.sees("Channel")
    owner.press("back")

    device.shell("sysctl debug 1")
    owner.choose("Settings", "Channel")
    owner.turn(-1)
    assert json.loads(device.read(SETTINGS))["values"]["check_channel_id"] == "release-candidate"
