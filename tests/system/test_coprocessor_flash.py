"""The commands that talk to the co-processor's boot loader."""

import random

import pytest

from shell_client import properties


@pytest.fixture
def device(make_device):
    return make_device(speed="max")


def rps_image(size):
    """Every byte value occurs in it; its version is 1a2.4.3.2.5.6.1."""
    image = bytearray(random.Random(size).randbytes(size))
    image[12:16], image[44:48] = [1, 2, 3, 4], [5, 6, 0x02, 0x1A]
    return bytes(image)


def flash(device, subcommand, image):
    """The lines that are not progress."""
    device.write("/ext/image.rps", image)
    lines = [line.strip() for line in device.shell(f"update {subcommand} /ext/image.rps").split("\n")]
    return [line for line in lines if line and not line.startswith(("Uploading", "Awaiting"))]


def assert_link_is_back(device):
    device.wait_until(lambda: device.state()["coprocessor"]["linked"])
    assert device.state()["resets"] == 0


def test_a_radio_stack_arrives_whole_and_is_then_reported(device):
    # Late enough for the supervisor to restart the device over a broken link.
    device.advance(30_000)
    image = rps_image(300_000)  # More packets than sequence numbers.
    assert flash(device, "917_ta", image) == ["Starting update...", "Update installed successfully."]
    assert (device.folder / "coprocessor-radio.rps").read_bytes() == image
    assert device.state()["boot_loader"] == {"baud_rate": 921600, "transfers": 1}
    assert_link_is_back(device)

    device.restart_simulator()
    device.wait_until(lambda: "1a2.4.3.2.5.6.1" in properties(device.shell("device_info")).values())


RETRIES = [f"Update installation failed, retrying: {attempt}/3..." for attempt in (1, 2)]


@pytest.mark.parametrize("switches, retries, baud_rate, installed", [
    ({"boot_loader": "nak"}, 0, 921600, True),
    ({"boot_loader": "bad_check"}, 0, 921600, True),
    ({"boot_loader_max_baud": 230400}, 2, 230400, True),
    ({"boot_loader": "silent"}, 2, 230400, False),
    ({"boot_loader": "reject"}, 2, 230400, False),
])
def test_trouble_is_overcome_or_reported(device, switches, retries, baud_rate, installed):
    device.set(**switches)
    image = rps_image(20_000)
    verdict = "Update installed successfully." if installed else "Update installation failed."
    assert flash(device, "917", image) == ["Starting update...", *RETRIES[:retries], verdict]
    stored = device.folder / "coprocessor-application.rps"
    assert stored.read_bytes() == image if installed else not stored.exists()
    assert device.state()["boot_loader"]["baud_rate"] == baud_rate
    assert_link_is_back(device)


def test_the_probe_needs_the_debug_flag_and_never_sends_an_image(device):
    assert device.shell("update 917 /ext/none").endswith("Firmware file not found: /ext/none.")
    assert device.shell("update 917_probe") == (
        "Usage:\nupdate <917|917_ta|install|install_tar|install_web> path")
    assert device.state()["coprocessor"]["starts"] == 1

    device.shell("sysctl debug 1")
    assert device.shell("update 917_probe") == "Probing...\nSuccess\nBootLoader Version 1.1"
    device.set(boot_loader="nameless")
    assert device.shell("update 917_probe").endswith("(2/3)\nProbing...\nProbe failed")
    assert device.state()["boot_loader"]["transfers"] == 0
    assert_link_is_back(device)
