"""The Matter switch, between its sub-shell and a controller."""

import pytest

from device import PanelError
from smart_home import Controller, MatterShell


def test_commissioning_needs_an_open_window_and_the_right_code(device):
    controller = Controller(device)
    with pytest.raises(PanelError, match="window is closed"):
        controller.commission("12345678901")

    with MatterShell(device) as shell:
        assert shell.run("fabrics") == "device is not commissioned to any fabric"
        assert "Ready to pair for   : 900 seconds" in shell.run("comm")
        manual_code, qr_code = shell.pairing_codes()
        controller.commission("12345678901")
        controller.commission(qr_code)
        assert [shell.notification() for _ in range(5)] == [
            "Commissioning status: started", "Commissioning status: failed",
            "Commissioning status: started", "Fabrics count: 1", "Commissioning status: complete"]
    assert manual_code not in device.console() and qr_code not in device.console()

    device.power_cut()
    Controller(device)
    with MatterShell(device) as shell:
        assert shell.run("fabrics") == "device is commissioned to 1 fabrics"


def test_the_sub_shell_works_the_switch_and_follows_it(device):
    controller = Controller(device).commission()
    with MatterShell(device) as shell:
        assert "Switch: OFF" in shell.greeting
        assert shell.run("switch unknown") == "Usage: switch <state>\n  state: on|off"
        assert shell.run("startup") == "Usage: startup <mode>\n  mode: off|on|toggle|last"
        shell.run("startup Toggle")
        shell.run("switch On")
        assert shell.notification() == "Switch: ON" and controller.is_on()
        controller.switch(False)
        assert shell.notification() == "Switch: OFF"
        assert controller.state()["startup"] == "toggle"
        shell.session.send("exit\r")
        shell.session.finish()
        assert shell.session.run("echo back") == "back"


def test_a_notification_during_a_sub_command_does_not_stop_the_service(device):
    controller = Controller(device).commission()
    device.set(matter="silent")
    with MatterShell(device) as shell:
        shell.session.start("comm")
        controller.switch(True)
        device.advance(5000)
        shell.session.read_until(b"failed to enable commissioning")
        assert shell.notification() == "Switch: ON"


def test_reset_forgets_the_fabrics_and_restarts_the_device(device):
    controller = Controller(device).commission()
    with MatterShell(device) as shell:
        assert shell.run("reset") == "Done. Device will reboot shortly."
    device.wait_for_log("Will Reboot event received")
    device.wait_for_boot(2)
    assert controller.state()["fabrics"] == 0


def test_a_reset_that_cannot_reach_the_co_processor_is_not_reported_as_done(device):
    device.set(coprocessor="absent")
    device.power_cut()
    with MatterShell(device) as shell:
        assert shell.run("reset") == "failed to reset"
    device.api("DELETE", "smart_home/pairing", expect=503)
    device.advance(3000)
    assert device.boots() == 2


def test_the_chosen_declaration_goes_to_the_co_processor_at_the_next_start(device):
    device.write("/ext/apps_assets/matter/cd-dev.der", b"x" * 77)
    with MatterShell(device) as shell:
        assert shell.run("cd dev").startswith(
            "configured CD : (not set)\neffective  CD : production\n")
        assert shell.run("cd development").startswith("Done.")
    assert device.read("/ext/apps_data/matter/cd_selection.txt") == b"dev"

    device.power_cut()
    assert Controller(device).state()["declaration_size"] == 77


def test_the_http_api_pairs_and_works_the_switch(device):
    controller = Controller(device)
    assert device.api("GET", "smart_home/pairing").json == {
        "fabric_count": 0, "latest_pairing_status": {"value": "never_started"}}
    controller.commission(device.api("POST", "smart_home/pairing").json["manual_code"])
    pairing = device.api("GET", "smart_home/pairing").json
    assert pairing["fabric_count"] == 1
    assert 0 < pairing["latest_pairing_status"]["timestamp"] - 1_767_225_600 < 3600

    assert device.api("GET", "smart_home/switch").json == {"state": False}
    device.api("POST", "smart_home/switch", {"state": True, "startup": "last"})
    device.wait_until(lambda: device.api("GET", "smart_home/switch").json["state"])
    device.wait_until(lambda: controller.state()["startup"] == "last")
    device.api("POST", "smart_home/switch", {}, expect=400)
    device.api("POST", "smart_home/switch", {"startup": "Last"}, expect=503)

    device.set(matter="unprovisioned")
    assert device.api("POST", "smart_home/pairing", expect=503).error[1] == "Smart home unavailable"
    device.api("DELETE", "smart_home/pairing")
    device.wait_until(lambda: controller.state()["fabrics"] == 0)


def test_the_switch_and_the_timer_drive_each_other(device):
    device.pass_welcome()
    controller = Controller(device).commission()

    def timer_becomes(kind, paused=None):
        def has_become():
            snapshot = device.api("GET", "kelmo/snapshot").json["snapshot"]
            return (snapshot["type"], snapshot.get("is_paused")) == (kind, paused)
        device.wait_until(has_become)
        # Neither side may take the other's echo for a new order.
        device.advance(3000)
        assert has_become() and controller.is_on() == (paused is False)

    controller.switch(True)
    timer_becomes("INTERVAL", paused=False)
    device.key("start")
    timer_becomes("INTERVAL", paused=True)
    device.key("start")
    timer_becomes("INTERVAL", paused=False)
    device.key("start")
    timer_becomes("INTERVAL", paused=True)
    controller.switch(True)
    timer_becomes("INTERVAL", paused=False)
    controller.switch(False)
    timer_becomes("NOT_STARTED")
