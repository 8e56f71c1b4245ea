"""The welcome of a new device, and switching off."""

import numpy as np
from _look import WORK, front, gradient, plate, sheen, write

from asset_compiler.paint import (
    BLACK, WHITE, Canvas, bump, ease, ease_out, lettering, loop, mix, once, ramp, rgb, sprite, wave,
)  # fmt: skip

LOOP_FRAMES, INTRO_FRAMES = 120, 36


def front_welcome(appeared, t):
    """A line opens into the sign, whose name then takes turns with the invitation."""
    canvas = front()
    width = 72 * ease_out(ramp(appeared, 0, 0.4))
    height = 1 + 15 * ease(ramp(appeared, 0.3, 0.65))
    canvas.paint(mix(WHITE, gradient(canvas, WORK), ramp(appeared, 0.2, 0.6)))
    canvas.glow(WORK.light, 0.4 * sheen(canvas, 3 * t))
    roll = 16 * (ease(ramp(t, 0.4, 0.5)) + ease(ramp(t, 0.9, 1)))
    rise = 16 * (1 - ease_out(ramp(appeared, 0.55, 1)))
    write(canvas, sprite("KELMO"), y=3 + rise - roll)
    write(canvas, lettering("kelmo_regular_7", "Press Start"), y=20 + rise - roll)
    write(canvas, sprite("KELMO"), y=35 + rise - roll)
    opening = canvas.box(36 - width / 2, 8 - height / 2, width, height, radius=min(2.5, height / 2))
    return canvas.paint(BLACK, 1 - opening * plate(canvas, 72))


def back_welcome(appeared, t):
    """The device itself, with an arrow that keeps pressing its Start key."""
    canvas = Canvas(148, 80, BLACK)
    shown = ease(ramp(appeared, 0.1, 0.6))
    beat = 2 * t % 1
    pressed = round(3 * bump(beat - 0.5, 0.2))

    canvas.paint(WHITE, shown * canvas.box(54, 20 + pressed, 40, 10, radius=2))
    canvas.paint(
        rgb(0x777777), shown * (canvas.box(28, 22, 12, 8, 1.5) + canvas.box(108, 20, 12, 10, 1.5))
    )
    canvas.paint(rgb(0xBBBBBB) * shown, canvas.box(18, 26, 112, 30, radius=6))
    canvas.paint(BLACK, canvas.box(19, 27, 110, 28, radius=5))
    name = lettering("kelmo_regular_14", "KELMO")
    canvas.paint(
        WHITE, canvas.place(name, y=34) * ramp(150 * ramp(appeared, 0.4, 1) - canvas.x, 0, 20)
    )

    invited = ramp(appeared, 0.7, 1)
    tip = 14 + round(4 * wave(beat) + pressed)
    pointer = canvas.line((74, tip - 11), (74, tip - 1), 2)
    pointer += sum(canvas.line((74 + side, tip - 5), (74, tip - 1), 2) for side in (-4, 4))
    canvas.paint(WHITE, np.minimum(pointer, 1) * invited)
    text = lettering("kelmo_regular_9", "Press Start to begin")
    return canvas.paint(WHITE, canvas.place(text, y=64) * invited)


def turn_off(t):
    """Says so, then shrinks to a line and a dot like an old picture tube."""
    canvas = front()
    sign = canvas.ring(20.5, 8.5, 5.5, 1.5) * ((np.abs(canvas.x - 20.5) > 2) | (canvas.y > 8))
    sign += canvas.box(20, 2, 1, 6) + canvas.place(lettering("kelmo_bold_10", "OFF"), 32)
    height = 16 - 14.5 * ease(ramp(t, 0.5, 0.66))
    width = 72 - 70 * ease(ramp(t, 0.62, 0.86))
    light = np.maximum(0.8 * sign * ramp(t, 0, 0.12), ramp(t, 0.52, 0.68) ** 2)
    tube = canvas.box(36 - width / 2, 8 - height / 2, width, height, radius=0.75)
    return canvas.paint(WHITE, light * tube * ramp(t, 1, 0.86))


def build(card):
    for name, draw in (
        ("front_power_on_72x16", front_welcome),
        ("back_power_on_148x80", back_welcome),
    ):
        intro = [draw(appeared, 0) for appeared in once(INTRO_FRAMES)]
        parts = {"intro": intro, "loop": [draw(1, t) for t in loop(LOOP_FRAMES)]}
        card.sequence(f"power_on/animations/{name}.anim", parts)
    card.animation("soft_off/animations/turn_off_72x16.anim", map(turn_off, once(36)))
