"""The animation test's scene: a train, far wider than the display, to be pushed along a track."""

import numpy as np
from _look import AMBER, BLUE, REST, VIOLET, WORK, front

from asset_compiler.paint import BLACK, WHITE, Canvas, loop, mix, ramp, rgb, scatter, wave

WINDOW, IRON = rgb(0xFFE08A), rgb(0x9098A0)
CARRIAGE_PITCH = 34


def tracks(t):
    canvas = front()
    canvas.paint(mix(rgb(0x020418), rgb(0x101840), ramp(canvas.y, 0, 14)))
    for x, y, phase in scatter(9, 14, 3):
        canvas.glow(
            WHITE, canvas.box(int(72 * x), int(8 * y), 1, 1) * (0.1 + 0.5 * wave(t + phase))
        )
    hills = canvas.y - 8 - 2 * wave(canvas.x / 31) - 2 * wave(canvas.x / 47 + 0.3)
    canvas.paint(rgb(0x04200E), ramp(hills, 0, 1))
    return canvas.paint(mix(IRON, rgb(0x6A4020), canvas.x % 4 < 1), canvas.y > 15)


def wheel(canvas, x, t):
    canvas.paint(IRON, canvas.disc(x, 13, 2))
    canvas.paint(BLACK, canvas.spark(x + np.cos(2 * np.pi * t), 13 + np.sin(2 * np.pi * t)))


def train(t):
    canvas = Canvas(203, 15)
    canvas.paint(IRON, canvas.box(2, 10, 190, 1))
    for number, tone in enumerate((BLUE, AMBER, REST, VIOLET, BLUE)):
        left = number * CARRIAGE_PITCH
        canvas.paint(tone.main, canvas.box(left, 3, 32, 9, radius=1.5))
        for x in range(left + 3, left + 29, 7):
            canvas.paint(WINDOW, canvas.box(x, 5, 5, 3))
        for x in (5, 10, 22, 27):
            wheel(canvas, left + x, t)

    engine = 5 * CARRIAGE_PITCH
    body = canvas.box(engine, 2, 11, 10, 1) + canvas.box(engine + 6, 6, 25, 6, 2)
    canvas.paint(WORK.main, body + canvas.box(engine + 24, 3, 3, 4))
    canvas.paint(WINDOW, canvas.box(engine + 3, 4, 5, 3) + canvas.box(engine + 31, 8, 2, 2))
    for x in (5, 14, 20, 26):
        wheel(canvas, engine + x, t)
    for age in (t / 2, t / 2 + 0.5):
        canvas.paint(WHITE, canvas.disc(engine + 25 - 12 * age, 2 - age, 1 + age) * (1 - age))
    return canvas


def build(card):
    card.animation("anim_test/animations/tracks_72x16.anim", map(tracks, loop(45)))
    card.animation("anim_test/animations/train_203x15.anim", map(train, loop(16)))
