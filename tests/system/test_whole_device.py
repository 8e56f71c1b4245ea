"""A factory-fresh device with everything running."""

import re

COMMANDS = """free free_blocks uptime echo log top date timezone device_info storage storage_benchmark
power audio display light_sensor status_lights input loader sysctl log_dump netstat fetch crypto_backup
tls_crypto_test matter fontstat js update factory_reset tar sl_cli help exit""".split()


def test_a_fresh_boot_starts_everything_and_logs_no_error(device):
    device.pass_welcome()
    for position in ["status", "apps", "settings", "off", "kelmo"]:
        device.switch(position)
        device.advance(3000)
    device.advance(60_000)

    console = device.console()
    assert "Starting 36 services" in console and "Running 11 startup hooks" in console
    assert re.findall(r".*\[E\].*", console) == []
    assert set(COMMANDS) <= set(device.shell("help").split())
