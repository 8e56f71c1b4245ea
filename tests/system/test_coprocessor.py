"""The link to the co-processor, and what travels on it."""

import pytest

from shell_client import properties


@pytest.fixture
def device(device):
    """With the link in operation and the first reports in."""
    device.wait_for_log("Data ready")
    device.advance(50)
    return device


def test_keys_encoder_and_switch_become_events(device):
    with device.open_shell() as shell:
        shell.start("input dump")
        shell.read_until(b"Press CTRL+C to stop\r\n")
        device.key("ok")
        device.key("start", hold_ms=500)
        device.turn(2)
        device.turn(-1)
        device.switch("apps")
        assert device.shell("input send InputKeyLeft InputTypeLong") == ""
        assert device.shell("input send inputkeyok InputTypeLong").startswith("Usage: input")
        lines = shell.read_until(b"InputKeyLeft type: InputTypeLong").decode().split("\r\n")[:-1]
        shell.interrupt()

    def tap(key):
        return [f"{key} Press", f"{key} Short", f"{key} Release"]

    held = [f"Start {kind}" for kind in ("Press", "Long", "Repeat", "Release")]
    events = [line.replace("key: InputKey", "").replace("type: InputType", "") for line in lines]
    assert events == tap("Ok") + held + 2 * tap("Up") + tap("Down") + tap("Apps")


def test_lights_information_log_and_shell_of_the_coprocessor(device):
    assert device.shell("status_lights 255 16 1") == ""
    assert device.shell("status_lights 256 0 0").startswith("Usage:")
    device.advance(10)
    assert device.state()["lights"].items() >= {"preset": "static", "color": "#ff1001"}.items()

    info = properties(device.shell("device_info"))
    assert info["sl_intercom_status"] == "ok"
    assert info["name"] == "KELMO Strip"

    with device.open_shell() as shell:
        shell.start("sl_cli")
        shell.send("info\rexit\r")
        assert f"sl_wifi_mac: {info['sl_wifi_mac']}\n" in shell.finish()
        shell.start("sl_cli")
        shell.read_until(b"917>: ")
    device.wait_until(lambda: not device.state()["coprocessor_shell"])

    device.shell("power reboot 917")
    device.advance(500)
    device.shell("log_dump")
    assert b"[917] Link is up" in device.read("/ext/log.txt")


@pytest.mark.parametrize("fault, status, complaint", [
    ("absent", 2, "No presence signal from the other side"),
    ("wrong_echo", 2, "Handshake failure, possible version mismatch"),
    ("bad_crc", 3, "Corrupt frame received"),
    ("stalled", 4, "Other side is not responding"),
])
def test_an_early_link_failure_is_shown_and_logged(device, fault, status, complaint):
    device.set(coprocessor=fault)
    if status == 2:
        device.power_cut()
    resets = device.state()["resets"]
    device.wait_for_log(f"Intercom error received: 0x{status}", step_ms=200)
    device.advance(1000)

    assert complaint in device.console()
    assert b"Intercom error received" in device.read("/ext/intercom_failure_log.txt")
    assert device.shell("status_lights 1 2 3") == "Failed to set status lights color"
    with device.open_shell() as shell:
        shell.start("sl_cli")
        device.advance(3000)
        assert shell.finish().startswith("Failed to open")
    assert device.state()["resets"] == resets


@pytest.mark.parametrize("debug", [0, 1])
def test_a_late_link_failure_restarts_the_device_unless_it_is_being_debugged(device, debug):
    device.shell(f"sysctl debug {debug}")
    device.advance(30_000)
    device.set(coprocessor="bad_crc")
    device.set(coprocessor="ok")
    device.advance(3000)
    assert device.state()["resets"] == 1 - debug
    assert b"Corrupt frame received" in device.read("/ext/intercom_failure_log.txt")
