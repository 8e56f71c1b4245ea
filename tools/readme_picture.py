#!/usr/bin/python3
"""Plays a timer on the built simulator and draws four moments of it as docs/timer.png."""

import argparse
import pathlib
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "system"))

from device import Device  # noqa: E402

LED, OLED_PIXEL, GAP = 5, 2, 16
CELL = (72 * LED, 16 * LED + GAP // 2 + 80 * OLED_PIXEL)


def moments(device):
    """Yields whenever the displays show something worth keeping."""
    device.set(lux=20_000)  # full brightness
    device.pass_welcome()
    device.advance(3000)
    yield
    device.key("start")
    device.advance(7 * 60_000 + 30_000)
    yield
    device.advance(12 * 60_000 + 39_500)
    yield
    device.key("start")
    device.advance(2 * 60_000 + 20_000)
    yield


def as_leds(front):
    picture = front.resize((72 * LED, 16 * LED), Image.NEAREST)
    grid = Image.new("RGB", picture.size, "white")
    draw = ImageDraw.Draw(grid)
    for at in range(LED - 1, picture.width, LED):
        draw.line([(at, 0), (at, picture.height)], "#606060")
        draw.line([(0, at), (picture.width, at)], "#606060")
    return ImageChops.multiply(picture, grid)


def main():
    step_x, step_y = CELL[0] + GAP, CELL[1] + GAP
    sheet = Image.new("RGB", (2 * step_x + GAP, 2 * step_y + GAP), "#23262e")
    with tempfile.TemporaryDirectory() as folder:
        device = Device(pathlib.Path(folder) / "device", speed=0).start()
        try:
            for index, _ in enumerate(moments(device)):
                x, y = GAP + index % 2 * step_x, GAP + index // 2 * step_y
                back = device.back().resize((160 * OLED_PIXEL, 80 * OLED_PIXEL), Image.NEAREST)
                sheet.paste(as_leds(device.front()), (x, y))
                sheet.paste(back, (x + (CELL[0] - back.width) // 2, y + CELL[1] - back.height))
        finally:
            device.stop()
    sheet.save(ROOT / "docs" / "timer.png", optimize=True)


if __name__ == "__main__":
    argparse.ArgumentParser(description=__doc__).parse_args()
    main()
