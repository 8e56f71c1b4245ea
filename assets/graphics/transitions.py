"""Masks that hide a change of scene.

The old picture gives way to the new one at the end of the first of two times, so each mask covers
most at that moment and is neutral at both ends: white if it is multiplied, black if it is added.
"""

import numpy as np
from _look import FPS, GREY, REST, WORK, Tone, frames_in, front

from asset_compiler.paint import BLACK, WHITE, bump, ease, ease_out, mix, once, ramp, rgb, scatter

PLAIN = Tone(GREY, rgb(0xB4C4E0), BLACK)


def phases(in_ms, out_ms):
    """For each frame, how far the way in and the way out have come."""
    for frame in range(frames_in(in_ms + out_ms)):
        elapsed = frame * 1000 / FPS
        # The picture changes between two frames; both of them must cover it.
        yield ramp(elapsed, 0, in_ms - 35), ramp(elapsed, in_ms + 35, in_ms + out_ms - 50)


def oval(way_in, way_out):
    canvas = front()
    opening = ease(1 - way_in + way_out)
    reach = np.hypot((canvas.x - 36) / 36, (canvas.y - 8) / 11)
    return canvas.paint(WHITE, ramp(1.55 * opening - reach, 0, 0.3))


def skip(way_in, way_out):
    """A broad arrowhead of light rushes through to the right."""
    canvas = front()
    along = canvas.x + np.abs(canvas.y - 8)
    body = ramp(90 * way_in - along, 0, 8) * ramp(along - (110 * way_out - 28), 0, 28)
    ribs = 0.8 + 0.2 * np.cos((along - 40 * (way_in + way_out)) * np.pi / 6)
    return canvas.glow(PLAIN.main, body * ribs)


def select(tone):
    """Light falls in from the Start key above, then runs out to both ends as a ring."""

    def draw(way_in, way_out):
        canvas = front()
        reach = np.hypot(canvas.x - 36, (canvas.y + 2) * 1.4)
        flood = ramp(62 * way_in - reach, 0, 18) * (1 - way_out) ** 4
        ring = bump(reach - 52 * way_out**0.7, 9) * np.sin(np.pi * way_out**0.5)
        return canvas.glow(tone.main, flood + 0.6 * ring).glow(tone.light, 0.4 * flood**2)

    return draw


def done(tone):
    """The sign on the left flares up and scatters as sparks."""

    def draw(way_in, way_out):
        canvas = front()
        flood = ramp(75 * way_in - np.abs(canvas.x - 20), 0, 20) * (1 - way_out) ** 3
        canvas.glow(mix(tone.main, tone.light, 0.7 * flood), flood)
        for x, y, speed in scatter(7, 40, 3):
            travel = ease_out(way_out) * (0.4 + speed)
            spark = canvas.spark(72 * x + (x - 0.3) * 30 * travel, 16 * y + (y - 0.5) * 8 * travel)
            canvas.glow(tone.light, spark * np.sin(np.pi * way_out**0.5))
        return canvas

    return draw


def flash(way_in, way_out):
    canvas = front()
    return canvas.glow(WHITE, (way_in - way_out) ** (1 + np.abs(canvas.x - 36) / 24))


def pause(t):
    """Two bars of cold light close in from the ends and come to rest beside the word."""
    canvas = front()
    bars = bump(np.abs(canvas.x - 36) - (42 - 20 * ease_out(t)), 6)
    return canvas.glow(PLAIN.main, 0.5 * bars * np.sin(np.pi * t))


def build(card):
    for path, draw, in_ms, out_ms in (
        ("kelmo/animations/transition_oval", oval, 340, 340),
        ("kelmo/animations/transition_skip", skip, 250, 250),
        ("shared/animations/transition_select", select(PLAIN), 100, 1000),
        ("kelmo/animations/transition_select_red", select(WORK), 100, 1000),
        ("kelmo/animations/transition_select_green", select(REST), 100, 1000),
        ("kelmo/animations/transition_done_kelmo", done(WORK), 134, 500),
        ("kelmo/animations/transition_done_rest", done(REST), 134, 500),
        ("kelmo/animations/transition_flash", flash, 125, 125),
    ):
        card.animation(f"{path}_72x16.anim", [draw(*phase) for phase in phases(in_ms, out_ms)])
    card.animation("kelmo/animations/transition_pause_72x16.anim", map(pause, once(16)))
