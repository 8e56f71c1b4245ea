"""Both displays and their brightness, as they arrive on the panel port."""

import io
import json
import math
import random

import pytest
from PIL import Image

import card_images
from browser import Browser

BRIGHTNESS_FILE = "/ext/apps_data/brightness_control/config.json"


def upload(device, image):
    file = io.BytesIO()
    image.save(file, "PNG")
    device.write("/ext/pattern.png", file.getvalue())


def light(device):
    """Percent of the front's full duty, and of the status lights."""
    state = device.state()
    return round(state["front"]["peak_duty"] / 655.35), state["lights"]["brightness"]


def seen_on_the_front(level):
    """At full brightness an LED is on for ⌈65535 × (level / 255)^2.8⌉ of 65535, and the eye sees
    255 × duty^(1 / 2.8) of that. The shortest duties blur the levels below 9."""
    duty = math.ceil(65535 * (level / 255) ** 2.8)
    return 0 if duty == 0 else math.floor(255 * (duty / 65535) ** (1 / 2.8) + 0.5)


@pytest.mark.parametrize("display, mode, size, levels, seen", [
    ("front", "RGB", (72, 16), range(256), seen_on_the_front),
    ("back", "L", (160, 80), range(0, 256, 17), lambda level: level),
])
def test_every_pixel_of_a_pattern_arrives(device, display, mode, size, levels, seen):
    pattern = Image.frombytes(
        mode, size, bytes(random.Random(1).choices(levels, k=size[0] * size[1] * len(mode))))
    expected = pattern.tobytes().translate(bytes(seen(level) for level in range(256)))
    upload(device, pattern)
    device.shell("display brightness 100")
    shown = getattr(device, display)
    with device.open_shell() as shell:
        shell.start(f"display show {display} /ext/pattern.png")
        device.wait_until(lambda: shown().tobytes() == expected)
        shell.interrupt()
    device.wait_until(lambda: shown().tobytes() != expected)
    assert device.state()["front"]["errors"] == 0


def test_the_oled_holds_the_grey_scale_table_that_it_was_sent(device):
    def table():
        return device.state()["back"]["grey_table"]

    device.wait_until(lambda: table() == [2, 4, 7, 10, 14, 18, 22, 27, 31, 36, 41, 47, 52, 58, 63])
    device.shell("display gamma back 63 220")
    device.wait_until(lambda: table() == [1, 1, 2, 4, 6, 9, 12, 16, 21, 26, 32, 39, 46, 55, 63])
    # Nor has any chip found a setting that it could not work with.
    assert device.state()["complaints"] == []


def test_brightness_follows_the_setting_or_the_light_and_is_kept(device):
    upload(device, Image.new("RGB", (72, 16), "white"))
    with device.open_shell() as shell:
        shell.start("display show front /ext/pattern.png")
        for lux, setting, expected, contrast in [
            (1, "300", (100, 90), 71),
            (1, "-1", (1, 5), 1),
            (20000, "auto", (100, 90), 71),
            (1, "auto", (1, 5), 1),
            (1, "50", (44, 48), 27),
        ]:
            device.set(lux=lux)
            device.shell(f"display brightness {setting}")
            device.wait_until(lambda: light(device) == expected, step_ms=200)
            assert device.panel("GET", "/screens")[-1] == contrast
    saved = {"mode": "manual", "brightness": 50}
    device.wait_until(lambda: json.loads(device.read(BRIGHTNESS_FILE))["values"] == saved)
    device.power_cut()
    device.wait_until(lambda: light(device)[1] == 48)


def test_commands_explain_themselves(device):
    device.write("/ext/text", "not a picture")
    table = "".join(f"0x{n:02X}, " for n in (1, 1, 2, 4, 6, 9, 12, 16, 21, 26, 32, 39, 46, 55, 63))
    for line, answer in [
        ("display", "Incorect arguments"),
        ("display show side /ext/text", "Usage: display <action>"),
        ("display show front /ext/none", "Error! File not found '/ext/none'"),
        ("display show back /ext/text", "Error! Unable to set '/ext/text' as image source"),
        ("display brightness dim", "Error! Unable to parse 'dim' as brightness value"),
        ("display gamma front 1 1", "Front display gamma setting is not implemented"),
        ("display gamma back", "Error: missing maximum value"),
        ("display gamma back 64 220", "Error: maximum value is out of range"),
        ("display gamma back -1 220", "Error: maximum value is out of range"),
        ("display gamma back 63", "Error: missing gamma value"),
        ("display gamma back 63 0", "Error: gamma value is out of range"),
        ("display gamma back 63 220", "New gamma table: " + table.strip()),
        ("light_sensor", "lux  : "),
        ("fontstat", "kelmo_regular_14"),
        ("fontstat all", "Unknown argument: all"),
    ]:
        assert answer in device.shell(line)
    device.set(light_sensor="absent")
    assert "Error: Can't reach sensor via I2C." in device.shell("light_sensor")


def test_the_page_shows_the_device_and_works_its_controls(make_device, tmp_path):
    # A blank card gives a picture that stands still until Ok is pressed, whatever the apps do.
    card_images.make_card(tmp_path / "device0" / "card.img", 8192, ())
    device = make_device()
    device.wait_for_log("No partitions found")
    device.advance(2000)
    oled = "document.getElementById('oled')"
    grey_sum = f"{oled}.getContext('2d').getImageData(0, 0, 140, 80).data.reduce((sum, v, i) => i % 4 ? sum : sum + v)"
    warning = sum(device.back().crop((0, 0, 140, 80)).tobytes())
    assert warning > 0

    with Browser(f"http://127.0.0.1:{device.ports['panel']}/", tmp_path / "profile") as page:
        page.wait_for(f"{grey_sum} == {warning}")
        page.wait_for("!document.body.classList.contains('offline')")
        page.press("4")
        page.click("#usb")
        page.wait_for("document.getElementById('usb-text').value == 'Unplugged'")
        assert device.state()["switch"] == "apps"
        page.click("#ok")
        page.wait_for(f"{grey_sum} != {warning}")
        page.wait_for("document.getElementById('status').textContent.includes('restart')")
