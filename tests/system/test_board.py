"""The hardware's start, and what the board remembers, seen from the console and the panel."""

import re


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
