"""The hardware's start, and what the board remembers, seen from the console and the panel."""

import re
from datetime import datetime, timezone

import pytest

from device import Device


def hardware_log(device):
    """The hardware layer's lines of the latest start, without their ticks."""
    lines = re.findall(r"(\[.\]\[VeskHal\w+\] .*?)\r", device.console())
    last_start = max(i for i, line in enumerate(lines) if line == "[I][VeskHalNvm] Init OK")
    return lines[last_start:]


def test_the_hardware_comes_up_in_order(device):
    assert hardware_log(device) == [
        "[I][VeskHalNvm] Init OK",
        "[I][VeskHalSDMMC] Init OK",
        "[I][VeskHalRtc] Init OK",
        "[I][VeskHalInterrupt] Init OK",
        "[I][VeskHalSpiConfig] Init OK",
        "[I][VeskHalI2c] Init OK",
        "[I][VeskHalUsb] Init OK",
        "[I][VeskHalSAI] mckdiv: 14, real_freq: 446428",
        "[I][VeskHalSAI] error: 1.23%",
        "[I][VeskHalSAI] vesk_hal_sai_init done",
    ]


def test_a_failing_usb_core_is_logged_and_the_rest_starts(device):
    for fault, message in {
        "no_epod": "Failed to enable EPOD booster",
        "no_usb_epod": "Failed to enable USBEPOD booster",
        "ahb_busy": "AHB is not idle before core reset",
        "reset_stuck": "Failed to reset USB core",
    }.items():
        device.set(usb_core=fault)
        device.power_cut()
        usb_lines = [line for line in hardware_log(device) if "VeskHalUsb" in line]
        assert usb_lines == [f"[E][VeskHalUsb] {message}"]


def test_the_pull_up_option_costs_one_extra_reset_once(device):
    device.set(pa15_pull_up=1)
    device.power_cut()
    assert device.state()["resets"] == 2
    device.power_cut()
    assert device.state()["resets"] == 3


def test_without_a_battery_the_device_lives_on_the_cable(device):
    device.set(battery_present=0)
    assert device.state()["cpu"] == "running"
    device.set(usb=0)
    assert device.state()["cpu"] == "off"
    device.set(usb=1)
    device.wait_for_boot(2)


@pytest.mark.parametrize("restart", [Device.power_cut, Device.restart_simulator])
def test_clock_otp_and_backup_sram_outlast_a_restart(device, restart):
    def program(data):
        with device.open_shell() as shell:
            shell.start(f"otp program otp1 {data}")
            shell.read_until(b"y/n")
            shell.send(b"y")
            return shell.finish()

    def identity():
        return dict(re.findall(r"(u5_\w+)\s*: (\S+)", device.shell("device_info")))

    device.shell("sysctl debug 1")
    device.shell("date 2031-05-06T07:00:00+00:00")
    assert "Done" in program("13370101" + "00" * 10 + b"KS-1-EU1".hex() + "01020304")
    device.advance(60_000)
    before = identity()
    assert before["u5_otp1_model"] == "Unknown"

    restart(device)

    # A restarted simulator begins a new console.
    assert device.console().count("Data was reset") == (1 if restart is Device.power_cut else 0)
    now = datetime.fromisoformat(device.shell("date").strip())
    assert 60 <= (now - datetime(2031, 5, 6, 7, tzinfo=timezone.utc)).total_seconds() < 600
    assert identity()["u5_otp1_model"] == "KS-1-EU1"
    assert identity()["u5_hardware_uid"] == before["u5_hardware_uid"]
    assert "Programming error" in program("13370101")
