"""The general commands, the knobs and the log dump, as an operator meets them."""

import json
import re

import pytest

KNOBS = "/ext/apps_data/sysctl/settings.json"


def commands(device):
    return set(device.shell("help").split())


def test_reports(device):
    for command, pattern in {
        "free": r"Free heap size: \d+\nTotal heap size: 2251\d{3}\n(.*\d\n){3}Maximum pool block: 0$",
        "free_blocks": r"\d",
        "uptime": r"^Uptime: 00d \d\dh \d\dm \d\ds$",
        "top 0": r"^Threads: \d+, ISR Time: \d+\.\d\d%.*\n(.*\n)+usb_srv +USBSrv +Blocked +17 ",
        "device_info": r"^u5_firmware_commit {12}: \w+\n",
        "netstat": r"TCP +0 +0 +\*:23 +\*:\* +LISTEN\n(.*\n)*"
        r"TCP .* 10\.0\.4\.20:23 +10\.0\.4\.21:\d+ +ESTABLISHED\n(.*\n)*UDP +0 +0 +\*:67 +\*:\*",
        "netstat -s": r"%Util\nRAW_PCB +0 +8 .*\n(.*\n){14}PBUF_POOL +\d+ +128 .*$",
        "netstat -x": r"^Unknown argument: -x\nUsage: netstat \[options\]\n",
        "log loud": r"^<log> — start logging(.*\n){6}<log trace> — .*$",
        "power boot": r"^power boot: illegal option -- \nusage: power boot <u5\|917>$",
        "power ch_limit 40": r"option -- 40\nusage: .*\n    percentage: 50\.\.100 \(enable debug",
        "log_dump a b": r"^Unexpected argument: b\nUsage: log_dump",
        "log_dump /ext/no/such/folder": r"^Failed to save log\.$",
        "loader": r"^Usage:\nloader <cmd> <args>\n",
        "loader open": r"^No application provided$",
    }.items():
        output = device.shell(command)
        assert re.search(pattern, output), f"{command}:\n{output}"


def test_log_streams_at_the_level_asked_for_and_then_restores_it(device):
    with device.open_shell() as shell:
        shell.start("log debug")
        assert b"Current log level: debug" in shell.read_until(b"Press CTRL+C to stop...")
        device.open_shell().close()
        shell.read_until(b"[D][CliSocketClient]")
        shell.interrupt()
        shell.start("log")
        assert "Current log level: info" in shell.interrupt()


def test_the_log_dump_holds_the_device_information_and_both_logs(device):
    assert device.shell("log_dump /ext/dump.txt") == "Log successfully saved to /ext/dump.txt."
    assert re.fullmatch(
        r"\[-{6} Device Info -{6}\]\r\nu5_firmware_commit: .*"
        r"\r\n\[-{6} STM32U5 -{6}\]\r\n.*Accepted 10\.0\.4\.21:.*\r\n\[-{6} SiWG917 -{6}\]\r\n.*",
        device.read("/ext/dump.txt").decode(),
        re.DOTALL,
    )


def test_knobs_are_checked_and_saved(device):
    for value in ("4", "-1", "2x", ""):
        assert "usage: websrv_accesslog_level" in device.shell(
            f"sysctl websrv_accesslog_level {value}".strip()
        )
    assert device.shell("sysctl websrv_accesslog_level 02").endswith("set to 2.")
    assert device.shell("sysctl websrv_accesslog_level 3") == "Web server access log level set to 3."
    assert device.shell("sysctl cli_wifi_enabled 1") == "CLI over WiFi enabled."
    device.power_cut()
    assert device.shell("sysctl ui_debug 1").startswith("UI debug overlay enabled for main layer. ")
    assert json.loads(device.read(KNOBS))["values"] == {
        "cli_wifi_enabled": True,
        "websrv_accesslog_level": 3,
        "debug_enabled": False,
        "ui_debug_mode": 1,
    }


def test_a_knob_that_cannot_be_saved_says_so(device):
    device.shell(f"storage remove {KNOBS}")
    device.shell(f"storage mkdir {KNOBS}")
    device.write(f"{KNOBS}/in_the_way", "x")
    assert "could not be saved" in device.shell("sysctl debug 1")
    assert "gpio" in commands(device)


@pytest.mark.parametrize("enabled", [True, False])
def test_the_debug_commands_follow_the_file_when_the_flag_disagrees(device, enabled):
    device.shell(f"sysctl debug {int(not enabled)}")
    assert ("otp" in commands(device)) != enabled
    device.write(KNOBS, json.dumps({"version": 1, "values": {"debug_enabled": enabled}}))
    device.power_cut()
    assert ("otp" in commands(device)) == enabled
    unlocked = device.shell("sysctl storage_bkp_unlock 1") == "Backup storage unlocked."
    assert unlocked == enabled == ("read-only" not in device.shell("storage stat /bkp"))


def test_debug_commands_refuse_wrong_input(device):
    device.shell("sysctl debug 1")
    for command, start in {
        "gpio en_audio 1": "Pin en_audio => 1",
        "gpio en_audio 2": "Usage:",
        "gpio EN_AUDIO 1": "Usage:",
        "otp dump otp5": "Usage:\notp dump",
        "otp program otp2 133702": "Error: Data too short for OTP header (min 4 bytes)",
        "otp program otp2 37130201": "Error: Invalid magic value 0x1337, expected 0x3713",
        "otp program OTP2 13370101": "Error: OTP index mismatch - data contains index 1, but",
        "otp program otp2 1337020": "Usage:\notp program",
        "otp program otp2 133702zz": "Usage:\notp program",
        "otp program otp2 " + "13370201".ljust(258, "0"): "Usage:\notp program",
    }.items():
        assert device.shell(command).startswith(start), command


def test_an_otp_block_is_programmed_once_and_only_when_confirmed(device):
    device.shell("sysctl debug 1")
    erased = "f" * 256
    programmed = "13370401abcd".ljust(256, "f")
    with device.open_shell() as shell:
        for keys, outcome, content in [
            ("xn", "Cancelled.", erased),
            ("y", "Done", programmed),
            ("Y", "Programming error", programmed),
        ]:
            shell.start("otp program otp4 13370401ABcd")
            shell.read_until(b"Are you sure? y/n")
            shell.send(keys)
            assert shell.finish().endswith(outcome)
            assert shell.run("otp dump OTP4") == content


def test_loader_asks_the_desktop_for_an_app(device):
    device.pass_welcome()
    assert device.shell('loader open "No such app" x') == ""
    device.wait_for_log('App not found "No such app"')
