"""The visual language that the programs of this folder share: red is work, green is rest."""

from typing import NamedTuple

import numpy as np

from asset_compiler.paint import BLACK, WHITE, Canvas, bump, mix, ramp, rgb, scatter, wave

FPS = 30


class Tone(NamedTuple):
    light: np.ndarray
    main: np.ndarray
    dark: np.ndarray


WORK = Tone(rgb(0xFF7A86), rgb(0xF4001D), rgb(0x4A0008))
REST = Tone(rgb(0x8CFFC4), rgb(0x00B454), rgb(0x00301A))
AMBER = Tone(rgb(0xFFC070), rgb(0xF06400), rgb(0x501800))
BLUE = Tone(rgb(0x8CC4FF), rgb(0x1060F0), rgb(0x04164A))
VIOLET = Tone(rgb(0xC8A0FF), rgb(0x7A28F0), rgb(0x1E0848))
GREY = rgb(0x666666)


def front(background=BLACK):
    return Canvas(72, 16, background)


def frames_in(milliseconds):
    return round(milliseconds * FPS / 1000)


def plate(canvas, width):
    """The rounded sign on which a status is written."""
    return canvas.box(0, 0, width, 16, radius=2.5)


def gradient(canvas, tone):
    return mix(tone.main, tone.dark, 0.7 * ramp(canvas.y, 0, 16))


def sheen(canvas, t):
    """A slanted band of light that crosses the canvas while `t` runs from 0 to 1."""
    return bump(canvas.x + canvas.y / 2 + 8 - t * (canvas.width + 24), 7)


def embers(canvas, t, count, seed=1):
    """Sparks that drift upwards and die out; they loop with `t`."""
    light = np.zeros_like(canvas.x)
    for number, (phase, sway, speed) in enumerate(scatter(seed, count, 3)):
        age = (t * (1 + (speed > 0.6)) + phase) % 1
        x = (number + 0.5) / count * canvas.width + 2 * wave(age + sway) - 1
        light += canvas.spark(x, 17 - 18 * age) * np.sin(np.pi * age)
    return light


def write(canvas, stencil, x=None, y=3, colour=WHITE):
    """Lettering over a shadow, which keeps it legible on a moving ground."""
    canvas.paint(BLACK, 0.55 * canvas.place(stencil, x, y + 1))
    return canvas.paint(colour, canvas.place(stencil, x, y))
