"""Crashes of the bare runtime, and what the board makes of them."""

import re
import struct

import pytest

from device import BUILD, REAL_TIMEOUT

CHECK, NULL_POINTER, STACK_OVERFLOW, ABORT, BAD_INDEX, USE_AFTER_FREE, OVERRUN = range(1, 8)
DEBUG, SHIPPING = 1 << 0, 1 << 3


@pytest.fixture
def commit(make_device, tmp_path):
    def start(misdeed, flags=0):
        record = struct.pack("<III", 0xB00B0005, 2, flags)
        (tmp_path / "device0").mkdir()
        (tmp_path / "device0/backup_sram.bin").write_bytes(
            record.ljust(2047, b"\0") + bytes([misdeed]))
        device = make_device("--firmware", BUILD / "bare_firmware.so", boot=False, speed=0)
        device.expect_crash = True
        return device

    return start


@pytest.mark.parametrize("misdeed, report", [
    (CHECK, r"\[CRASH\]\[Hook thread\] vesk_check failed\r\n(\tr\d+ : \w+\r\n){12}\tlr : \w+\r\n"
            r"\tstack watermark: \d+\r\n\t     heap total: 2251264\r\n"),
    (NULL_POINTER, r"at 0x10\r\n -- NULL pointer dereference\s+\[CRASH\]\[ISR MemMgmt\] MemManage"),
    (STACK_OVERFLOW, r"possibly stack overflow\s+\[CRASH\]\[ISR MemMgmt\] MemManage"),
    (ABORT, r"\[CRASH\]\[Hook thread\] AbortHandler"),
    (BAD_INDEX, r"\[CRASH\]\[Hook thread\] basic_string::at"),
])
def test_a_crash_is_reported_and_restarts_with_the_backup_sram_kept(commit, misdeed, report):
    device = commit(misdeed, flags=SHIPPING)
    device.wait_for_boot()

    assert re.search(report + ".*Rebooting system", device.console(), re.S)
    assert device.console().count("Run 1 of this copy") == 2
    assert device.state()["resets"] == 1
    flags, _, message = struct.unpack_from("<III", (device.folder / "backup_sram.bin").read_bytes(), 8)
    assert flags == SHIPPING
    assert 0x08000000 <= message < 0x08200000


@pytest.mark.parametrize("misdeed", [CHECK, NULL_POINTER, STACK_OVERFLOW])
def test_with_the_debug_flag_a_crash_halts_until_the_power_is_cut(commit, misdeed):
    device = commit(misdeed, flags=DEBUG)
    device.advance(60_000)
    assert "System halted. Connect debugger for more info" in device.console()
    assert (device.state()["cpu"], device.state()["resets"]) == ("halted", 0)

    device.power_cut()
    assert device.state()["cpu"] == "running"


@pytest.mark.skipif(BUILD.name != "sanitize", reason="needs the sanitizer build")
@pytest.mark.parametrize("misdeed", [USE_AFTER_FREE, OVERRUN])
def test_the_sanitizer_watches_the_firmware_heap(commit, misdeed):
    device = commit(misdeed)
    with pytest.raises(ConnectionError):
        device.advance(1000)
    assert device.process.wait(REAL_TIMEOUT) != 0
    assert re.search("AddressSanitizer: use-after-poison.*bare_firmware.cpp", device.stderr(), re.S)
    device.start()


@pytest.mark.parametrize("fault, report", [
    ("bus", "Bus fault:\r\n - imprecise data access\r\n"),
    ("hse", "HSE CSS fired: resetting system"),
    ("lse", "LSE CSS fired: resetting system"),
])
def test_hardware_failures_restart_the_device(commit, fault, report):
    device = commit(0)
    device.wait_for_boot()
    device.set(cpu_fault=fault)
    device.wait_for_boot(2)
    assert report in device.console()
