"""Sound, time and the repair of the card, as an operator or owner meets them."""

import array

import pytest

from card_images import MIB, make_card


def test_the_audio_command_plays_a_file(device):
    sound = array.array("h", range(-3000, 3000)).tobytes()
    device.write("/ext/ramp.snd", sound)
    assert device.shell("audio start /ext/none.snd") == "File /ext/none.snd does not exist"
    assert device.shell("audio start /ext/ramp.snd") == ""
    device.advance(500)
    fade_in = 2 * 45
    assert sound[fade_in:] in device.panel("GET", "/sound", **{"from": 0})


def test_clock_and_zone_are_set_and_survive_a_power_cut(device):
    assert device.shell("date 2026-07-01T12:00:00+02:00") == "New datetime is: 2026-07-01T06:00:00-04:00"
    for text in ("yesterday", "2100-01-01T00:00:00Z", "2000-01-01T00:00:00+01:00"):
        assert device.shell(f"date {text}") == "Invalid datetime format, use ISO 8601 timestamp"
    assert "\nNew York\n" in device.shell("timezone Atlantis")
    assert device.shell("timezone Tokyo") == "Timezone set OK, new timezone: Tokyo"

    device.power_cut()
    assert device.shell("timezone") == "Tokyo"
    assert device.shell("date").startswith("2026-07-01T19:0")


@pytest.mark.parametrize("volumes, complaint", [
    ((), "No partitions found"),
    ((64, 512), "External partition not found"),
])
def test_ok_repairs_an_unusable_card(make_device, tmp_path, volumes, complaint):
    image = tmp_path / "device0" / "card.img"
    make_card(image, 8192, volumes)
    if volumes:
        with image.open("r+b") as card:
            card.seek((1 + volumes[0]) * MIB)
            card.write(bytes(MIB))
    device = make_device()
    device.wait_for_log(complaint)
    device.key("ok")
    device.wait_for_log("All partitions are OK", timeout_ms=60_000, step_ms=200)
    device.write("/ext/note", "works")
    assert device.read("/ext/note") == b"works"
