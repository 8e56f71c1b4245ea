"""The mode switch leaves every scene of the settings apps and the test apps, and leaves no trace."""

from datetime import datetime

import pytest

from ble_central import Central
from cloud import ACCOUNT, Broker, Cloud, connect_device
from owner import Owner
from smart_home import Controller
from updates import UpdateServer, make_bundle
from wifi import join_wifi, restart_and_rejoin

SYSTEM, FIRMWARE, MATTER = "System Settings", "Firmware Settings", "Matter settings"


def leave_by_the_switch(device):
    app = device.app()
    device.switch("apps")
    device.wait_until(lambda: device.app() not in (app, None), timeout_ms=20_000, step_ms=100)
    device.advance(600)
    assert device.app() == "AppsMenu"


def visit(owner, app, *steps):
    """A step is "ok", a turn of the encoder, something to call, or a text to wait for."""
    device = owner.device
    device.set(speed=1)
    device.shell(f'loader open "{app}" a text that no app may take for a descriptor')
    device.set(speed=0)  # Some scenes end by themselves.
    device.wait_for_app(app)
    for step in steps:
        if callable(step):
            step()
        elif isinstance(step, int):
            owner.turn(step)
        elif step == "ok":
            owner.press(step)
        else:
            owner.wait_for_server(step)


def assert_no_trace(device, rows, prepare=lambda: None):
    """Each row is an app and the steps to one of its scenes."""

    def tour():
        prepare()
        for row in rows:
            visit(Owner(device), *row)
            leave_by_the_switch(device)
            assert device.state()["lights"]["preset"] == "off", row
            device.set(usb=1)
            device.switch("settings")
            device.wait_for_app("Settings menu")
            assert device.front().getbbox(), row
        device.set(speed=1)
        return device.free_heap()

    device.wait_until(lambda: device.app() not in (None, "Power On"))
    device.switch("settings")
    device.wait_for_app("Settings menu")
    with_caches_filled = tour()
    assert tour() >= with_caches_filled - 256


@pytest.mark.parametrize("rows", [
    pytest.param([
        ("About", "General"),
        ("About", "ok", "Serial number:"),
        ("About", 1, "ok", "Branch:"),
        ("About", 2, "ok", "KS.1"),
        ("About", 3, "ok", "cJSON"),
        ("About", 3, "ok", "ok", "License: MIT"),
        ("Sound settings", -1, 1, "%"),
        ("Brightness settings", "ok", -1, "Level"),
        ("Time settings", "Time format"),
        ("Time settings", "ok", "UTC-"),
        ("Time settings", 1, "ok", "ok", "24h"),
        ("Wifi settings", "or KELMO App"),
    ], id="pages"),
    pytest.param([
        ("Debug app list", "AnimTest"),
        ("AnimTest", "ok", 1),
        ("Gui Test", "ok"),
        ("LightSensorTest", "Lux mean"),
        ("FrontDisplayTest", "Chess"),
        ("BackDisplayTest", "ok"),
        ("Dummy", "may take"),
    ], id="test apps"),
])
def test_the_apps_that_need_nothing(device, rows):
    assert_no_trace(device.pass_welcome(), rows)


def test_system(device):
    def outlast_the_shell_that_was_cut_off():
        device.advance(120_000)

    device.pass_welcome().set(battery=20)
    device.power_cut()
    assert_no_trace(device, [
        (SYSTEM, "Factory reset"),
        (SYSTEM, "ok", "Restart device"),
        (SYSTEM, "ok", "ok", "Unplug USB cable"),
        (SYSTEM, "ok", "ok", lambda: device.set(usb=0), "Shut down device?"),
        (SYSTEM, "ok", 1, "ok", "Restart device?"),
        (SYSTEM, "ok", 2, "ok", "Battery level:", outlast_the_shell_that_was_cut_off),
        (SYSTEM, 1, "ok", "ok", "Dev mode"),
        (SYSTEM, 2, "ok", "data will be erased"),
        (SYSTEM, 2, "ok", -1, "ok", "You can continue at 40%"),
    ])


def test_firmware(device, tmp_path):
    with UpdateServer(device.pass_welcome(), tmp_path, autoupdate_enabled=False) as server:
        running = device.api("GET", "status/firmware").json["commit_hash"].removesuffix("-dirty")
        device.set(battery=20)
        restart_and_rejoin(device)

        def find_nothing():
            device.set(speed=1)
            server.offer(make_bundle(), running)
            server.check()

        assert_no_trace(device, [
            (FIRMWARE, "Version info"),
            (FIRMWARE, 1, "ok", "Branch:"),
            (FIRMWARE, 2, "ok", "ok", "Auto-update"),
            (FIRMWARE, "ok", "Firmware is up to date"),
            (FIRMWARE, lambda: server.routes.pop("/directory.json"), "ok", "Checking for update..."),
            (FIRMWARE, lambda: server.offer(make_bundle()), "ok", "Update available"),
            (FIRMWARE, "ok", "You can start update at 40%"),
        ], find_nothing)


def test_bluetooth(device):
    central = Central(device.pass_welcome())
    assert_no_trace(device, [
        ("Ble settings", "Pairing mode..."),
        ("Ble settings", central.connect, "Connected"),
        ("Ble settings", "Forget device"),
        ("Ble settings", "ok", "Forget device?"),
        ("Ble settings", "ok", "ok"),
    ])


def test_wifi_and_smart_home(device):
    controller = Controller(join_wifi(device.pass_welcome()))
    owner = Owner(device)
    assert_no_trace(device, [
        ("Wifi settings", "KelmoLab"),
        ("Wifi settings", "ok", "View IP address"),
        ("Wifi settings", "ok", "ok", "Back"),
        ("Wifi settings", "ok", 1, "ok", "Forget network?"),
        ("Account settings", "Connecting..."),
        (MATTER, "Pair device"),
        (MATTER, "ok", "Ready to pair"),
        (MATTER, "ok", lambda: device.set(matter="silent"), lambda: controller.commission("0"),
         lambda: owner.press("back"), "Might take a few minutes"),
        (MATTER, "Might take a few minutes", lambda: device.set(matter="ok"),
         lambda: controller.commission("0"), "Cannot connect", lambda: device.advance(1000)),
        (MATTER, "ok", lambda: controller.commission(owner.scan()), "Connected", controller.remove,
         lambda: device.advance(1000)),
        (MATTER, lambda: device.set(matter="unprovisioned"), "ok", "Contact support.",
         lambda: device.set(matter="ok")),
    ])


def test_account(device, tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        connect_device(device.pass_welcome(), broker.url)
        cloud.wait_until_online()

        def answer(pin):
            return lambda: setattr(cloud, "pin", pin)

        account = "Account settings"
        now = datetime.fromisoformat(device.api("GET", "time").json["timestamp"]).timestamp()
        assert_no_trace(device, [
            (account, "Get pairing code"),
            (account, answer(None), "ok", lambda: device.advance(3000), "Cannot connect"),
            (account, answer({"code": "AB34", "expires_at": now + 900}), "ok", "AB34"),
            (account, "ok", "AB34", lambda: cloud.send("link/token", ACCOUNT), "a...@example.org"),
            (account, "ok", "Unlink account"),
            (account, "ok", "ok", "Cancel"),
            (account, "ok", "ok", -1, "ok"),
        ])


def test_the_switch_holds_over_a_scene_that_was_still_waiting_for_its_service(device):
    join_wifi(device.pass_welcome())
    device.wait_until(lambda: device.app() not in (None, "Power On"))
    visit(Owner(device), "Wifi settings", "ok", 1, "ok", "Forget network?")
    device.set(card_fault="slow")
    device.key("ok")
    leave_by_the_switch(device)
