"""`crypto_backup`, against the block that the co-processor keeps in the state folder."""

import random

import pytest

BACKUP = "/bkp/crypto_backup.bin"
BLOCK = random.Random(1).randbytes(20480)


def unlock(device):
    device.shell("sysctl debug 1")
    device.shell("sysctl storage_bkp_unlock 1")


def put_block(device, data):
    with (device.folder / "user_data.bin").open("r+b") as flash:
        flash.write(data)


def run(device, arguments):
    """The last two lines."""
    return device.shell("crypto_backup " + arguments).split("\n")[-2:]


def test_a_backup_restores_the_block_byte_for_byte(device):
    put_block(device, BLOCK)
    assert run(device, "create") == [f"Error: Failed to create to {BACKUP}", "RET: 1"], "locked"
    unlock(device)
    assert run(device, "create") == [f"Data successfully created to {BACKUP}", "RET: 0"]
    assert run(device, "verify")[1] == "RET: 0"

    put_block(device, BLOCK[:-1] + bytes([BLOCK[-1] ^ 1]))
    assert run(device, "verify") == [f"Error: Data verification failed to {BACKUP}", "RET: 1"]
    assert run(device, "create")[1] == run(device, "remove yes")[1] == "RET: 1"
    assert device.read(BACKUP) == BLOCK

    put_block(device, bytes(len(BLOCK)))
    assert run(device, "restore") == [f"Data successfully restored to {BACKUP}", "RET: 0"]
    assert (device.folder / "user_data.bin").read_bytes() == BLOCK

    assert run(device, "remove Yes") == [f"File {BACKUP} removed successfully", "RET: 0"]
    device.write(BACKUP, BLOCK[:-1])
    assert run(device, "restore") == [f"Error: Failed to read data from {BACKUP}", "RET: 1"]
    assert (device.folder / "user_data.bin").read_bytes() == BLOCK


def test_a_failed_transfer_says_why_and_leaves_the_co_processor_at_rest(device):
    unlock(device)

    def expect(command, fault, error, takes_ms=0):
        device.set(user_data=fault)
        with device.open_shell() as shell:
            shell.start("crypto_backup " + command)
            device.advance(takes_ms)
            output = shell.finish()
        assert "Error: " + error in output and "RET: 0" not in output
        assert device.state()["user_data_open"] == (fault == "no_deinit")

    expect("create", "silent", "NWP initialization timeout", 15_000)
    expect("create", "no_init", "NWP initialization failed")
    expect("create", "no_deinit", "NWP deinitialization failed")
    expect("create", "short", "Failed to receive all data, received only 10000 bytes", 15_000)
    for fault in ("no_read", "long", "oversized"):
        expect("create", fault, "User data read failed")
    with pytest.raises(FileNotFoundError):
        device.read(BACKUP)

    device.write(BACKUP, BLOCK)
    expect("restore", "no_wipe", "User data wipe failed")
    expect("restore", "no_write", "User data write failed")


def test_a_failed_link_ends_the_commands_that_need_it(device):
    device.set(user_data="short")
    with device.open_shell() as shell:
        shell.start("crypto_backup create")
        shell.read_until(b"Progress: 48%")
        device.set(coprocessor="bad_crc")
        device.advance(30_000)
        assert "Error: NWP deinitialization failed" in shell.finish()
    assert device.boots() == 1

    device.set(coprocessor="absent")
    device.power_cut()
    assert device.shell("crypto_backup create") == "Error: NWP initialization failed"
    assert device.shell("tls_crypto_test") == "No link to the co-processor"
