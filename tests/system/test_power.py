"""Charging, Power Delivery, the flat battery, and every way to restart."""

import contextlib

import pytest

from shell_client import ShellClosed, properties
from wifi import join_wifi


def power_info(device, subcommand="info"):
    return properties(device.shell(f"power {subcommand}"))


def plug_in(device, **switches):
    device.set(usb=0)
    device.advance(1000)
    device.set(**switches)
    device.set(usb=1)
    device.advance(3000)


@pytest.mark.parametrize("source, volts, current, offer", [
    ("fixed", 9, "2000 mA", "FIX 9000 mV 2000 mA"),
    ("pps", 9, "3000 mA", "PPS 3300-11000 mV 3000 mA"),
    ("plain", 5, "1500 mA", None),
    ("resetting", 5, "3000 mA", None),
])
def test_each_source_gives_the_most_it_can(device, source, volts, current, offer):
    device.advance(2000)
    plug_in(device, pd_source=source)
    reports = device.console().count("USB PD Mode")
    device.advance(16_000)  # Beyond the life of a programmable contract that is not renewed.

    assert device.console().count("USB PD Mode") == reports
    assert ("Fallback to passive mode" in device.console()) == (source == "resetting")
    assert power_info(device, "pd_info").get("PD.cap_2") == offer
    assert power_info(device).items() >= {
        "state": "charging", "USB.voltage": f"{volts}000 mV", "USB.current_limit": current}.items()


def test_the_command_controls_the_charger_and_refuses_nonsense(device):
    device.advance(2000)
    for line, usage in [("ch 2", "<1|0>"), ("ch_current 0", "<ma>"), ("pd_set 20001", "<mv>"),
                        ("ch_limit 40", "50..100 (enable debug"), ("boot", "<u5|917>"),
                        ("reboot now", "<sw|hw|u5|917>"), ("what", "\tpd_set\t - Request")]:
        assert usage in device.shell(f"power {line}")

    device.shell("power ch_current 400")
    device.advance(1100)
    assert power_info(device)["BAT.current"] == "400 mA"
    device.set(battery=100)
    device.advance(1100)
    assert power_info(device)["state"] == "charged"
    assert float(power_info(device)["BAT.NTC"].removesuffix("C")) == pytest.approx(25, abs=0.2)

    device.shell("power ch_limit 60")
    device.power_cut()
    device.advance(2500)
    assert power_info(device)["charger.level_limit"] == "60%"


def test_a_flat_battery_switches_the_device_off_until_it_is_plugged_in(device):
    device.set(usb=0, battery=1)
    device.power_cut()
    device.wait_for_log("Battery critical warning received", step_ms=200)
    device.advance(28_000)
    assert device.state()["cpu"] == "running"
    device.advance(3000)
    assert device.state()["cpu"] == "off"

    device.set(usb=1)
    device.wait_for_boot(3)
    device.advance(2000)
    assert power_info(device)["state"] == "charging"


def test_an_unplugged_battery_drains_through_low_and_critical_to_off(make_device):
    device = make_device(speed="max")
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device).pass_welcome().set(battery=13)
    # Without the cable only Wi-Fi reaches the shell.
    with device.open_shell("wifi_shell") as shell:
        shell.start("log debug")
        shell.read_until(b"Press CTRL+C to stop...")
        device.set(usb=0)
        for step in (b"Normal -> Low", b"Low -> Critical", b"Battery critical warning received"):
            shell.read_until(step)
        assert device.state()["battery"] < 5
        device.wait_until(lambda: device.state()["cpu"] == "off", timeout_ms=40_000, step_ms=500)
    device.set(usb=1)
    device.wait_for_boot(3)


def test_power_off_waits_for_the_cable_and_start_switches_on(device):
    with device.open_shell() as shell:
        shell.start("power off")
        shell.read_until(b"Disconnect USB for shutdown\r\n")
        device.advance(2000)
        assert device.state()["cpu"] == "running"
        device.set(usb=0)
    device.advance(1500)
    assert device.state()["cpu"] == "off"
    device.key("start")
    device.wait_for_boot(2)


@pytest.mark.parametrize("command, resets, cpu, coprocessor", [
    ("reboot", 1, "running", "running"),
    ("reboot hw", 1, "running", "running"),
    ("reboot u5", 1, "running", "running"),
    ("reboot 917", 0, "running", "running"),
    ("boot u5", 0, "boot_loader", "running"),
    ("boot 917", 0, "running", "boot_loader"),
])
def test_restart_modes(device, command, resets, cpu, coprocessor):
    device.write("/ext/note", "kept")
    # The reset may come before the echo of the command has left.
    with device.open_shell() as shell, contextlib.suppress(ShellClosed):
        shell.start(f"power {command}")
    device.advance(7000)

    state = device.state()
    assert (state["resets"], state["cpu"], state["coprocessor"]["phase"]) == (resets, cpu, coprocessor)
    assert (state["coprocessor"]["starts"] > 1) == (command != "boot u5")
    assert "Intercom error" not in device.console()
    # Like a start, a restart that nothing went wrong with logs no error.
    assert "[E]" not in device.console()
    if cpu == "running":
        assert device.read("/ext/note") == b"kept"


def test_the_power_page_shows_the_load_and_the_cell_voltage_that_the_panel_sets(device):
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device)
    # Without the cable only Wi-Fi reaches the shell.
    with device.open_shell("wifi_shell") as shell:
        device.set(usb=0, load_ma=800, battery_mv=3650)
        device.advance(1100)
        assert properties(shell.run("power info")).items() >= {
            "BAT.current": "-800 mA", "BAT.voltage": "3650 mV"}.items()
        assert device.state()["battery_ma"] == -800

        device.set(battery_mv="auto", load_ma=300)
        device.advance(1100)
        info = properties(shell.run("power info"))
        assert info["BAT.current"] == "-300 mA"
        assert info["BAT.voltage"] != "3650 mV"
        device.set(usb=1)
