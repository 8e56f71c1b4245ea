"""The timer's signs and the backgrounds of its scenes."""

import numpy as np
from _look import AMBER, REST, WORK, embers, frames_in, front, gradient, plate, sheen, write

from asset_compiler.paint import (
    BLACK, WHITE, Canvas, bump, ease, ease_out, loop, mix, once, ramp, rgb, scatter, sprite, wave,
)  # fmt: skip

# The sign leaves its last column dark, as a gap before the time.
SIGN_WIDTH = 40


def sign_canvas(background=None):
    return Canvas(41, 16, background)


def unfilled(tone):
    """Dark enough to show the progress, bright enough to tell work from rest across a room."""
    return mix(tone.dark, tone.main, 0.2)


def word_on(canvas, word, width):
    stencil = sprite(word)
    return write(canvas, stencil, (width - stencil.shape[1]) // 2)


def start_logo(word, tone, t):
    canvas = sign_canvas(BLACK)
    canvas.paint(gradient(canvas, tone)).glow(tone.light, 0.45 * sheen(canvas, 3 * t - 0.6))
    return word_on(canvas, word, SIGN_WIDTH).paint(BLACK, 1 - plate(canvas, SIGN_WIDTH))


def open_ended(t, narrowing=0.0):
    """The whole display as one sign; it narrows to the left when the status gets an end."""
    canvas = front()
    width = 72 - (72 - SIGN_WIDTH) * narrowing
    canvas.paint(mix(gradient(canvas, WORK), unfilled(WORK), narrowing))
    canvas.glow(WORK.main, 0.3 * wave(t) * ramp(canvas.y, 4, 16))
    canvas.glow(WORK.light, 0.7 * embers(canvas, t, 18))
    return word_on(canvas, "KELMO", width).paint(BLACK, 1 - plate(canvas, width))


def particles(tone, t, seed):
    canvas = sign_canvas(unfilled(tone))
    return canvas.glow(mix(tone.main, tone.light, 0.4), embers(canvas, t, 12, seed))


def work_fill(t):
    """Slides in from the left behind a bright edge. The particles show through it."""
    canvas = sign_canvas()
    canvas.paint(mix(gradient(canvas, WORK), WORK.main, 0.5), 0.8)
    edge = ramp(canvas.x, 37, 41) ** 2
    return canvas.paint(WORK.light, edge * (0.55 + 0.45 * wave(t + canvas.y / 16)))


def rest_fill(t):
    """Water that drains as the rest passes. Its surface lies in the rows that start out of view."""
    canvas = Canvas(41, 22)
    for speed, length, opacity in ((-1, 27, 0.35), (1, 20, 0.65)):
        depth = canvas.y - 1 - 2.5 * wave(canvas.x / length + speed * t)
        water = mix(mix(REST.main, REST.light, 0.6), REST.main, ramp(depth, 0, 2))
        canvas.paint(water, opacity * ramp(depth, -0.5, 0.5))
    return canvas


def arrow(colour, t):
    canvas = Canvas(5, 5)
    return canvas.paint(colour, sprite("arrow") * (0.45 + 0.55 * bump(canvas.x + 3 - 11 * t, 3)))


def overview(t):
    """Lights each half from below while its column of text is lit."""
    canvas = front()
    milliseconds = t * 2250
    for x, tone, start in ((0, WORK, 0), (37, REST, 1000)):
        lit = ease(ramp(milliseconds - start, 0, 250) * ramp(milliseconds - start, 1250, 1000))
        half = canvas.box(x, 0, 35, 16, radius=2.5)
        spread = ramp(
            24 * ease_out(ramp(milliseconds - start, 0, 600)) - np.abs(canvas.x - x - 17.5), 0, 6
        )
        canvas.glow(tone.main, half * (0.12 + 0.38 * lit * spread) * ramp(canvas.y, -2, 16) ** 2)
    return canvas


def ending_particles(t):
    canvas = front()
    return canvas.glow(mix(WORK.main, WORK.light, 0.3), embers(canvas, t, 30, seed=5))


def ending_progress(t):
    """Covers the summary's bar, charges it to white heat and lets it burst."""
    canvas = front()
    height = 7 + 11 * ease(ramp(t, 0.6, 1))
    width = 70 + 6 * ramp(t, 0.6, 1)
    bar = canvas.box(36 - width / 2, 7.5 - height / 2, width, height, radius=2)
    head = 90 * ease(ramp(t, 0, 0.65)) - 8
    colour = mix(gradient(canvas, WORK), WORK.light, ramp(head - canvas.x, 0, 8) * 0.5)
    canvas.paint(mix(colour, WHITE, np.maximum(bump(canvas.x - head, 7), ramp(t, 0.6, 1.1))), bar)
    return canvas


def confetti(t):
    """Flutters down, and dims behind the message in the middle."""
    canvas = front()
    colours = [WORK.main, rgb(0xFFC61A), REST.main, rgb(0x2F81FF), rgb(0xFF4D9D)]
    clear_of_text = 1 - 0.8 * canvas.box(16, 4, 40, 9, radius=3)
    pieces = scatter(3, 36, 3)
    for number, (phase, sway, speed) in enumerate(pieces):
        age = (t * (1 + (speed > 0.5)) + phase) % 1
        x = (number + 0.5) * 72 / len(pieces) + 3 * wave(2 * age + sway) - 1.5
        lying = wave(3 * age + sway) > 0.5
        piece = canvas.place(np.ones((1, 2) if lying else (2, 1)), x, 20 * age - 3)
        canvas.paint(colours[number % len(colours)], piece * clear_of_text)
    return canvas


def build(card):
    def animation(name, frames):
        card.animation(f"kelmo/animations/{name}.anim", frames)

    def image(name, picture):
        card.image(f"kelmo/images/{name}.image", picture)

    for profile, word, tone in (("kelmo", "KELMO", WORK), ("custom", "STATUS", AMBER)):
        animation(f"start_logo_{profile}_41x16", [start_logo(word, tone, t) for t in loop(105)])
        header = sign_canvas()
        image(f"header_{profile}_41x16", header.paint(WHITE, header.place(sprite(word), 3, 3)))

    animation("indicator_kelmo_72x16", map(open_ended, loop(120)))
    narrowing = ease_out(once(frames_in(666)))
    animation("indicator_kelmo_transition_72x16", [open_ended(t / 6, t) for t in narrowing])

    mask = sign_canvas(BLACK)
    image("indicator_mask_41x16", mask.paint(WHITE, plate(mask, SIGN_WIDTH)))
    image("indicator_kelmo_41x16", word_on(sign_canvas(), "KELMO", SIGN_WIDTH))
    image("indicator_rest_41x16", word_on(sign_canvas(), "REST", SIGN_WIDTH))
    animation("particles_kelmo_41x16", [particles(WORK, t, seed=2) for t in loop(105)])
    animation("particles_rest_41x16", [particles(REST, t, seed=4) for t in loop(150)])
    animation("progress_kelmo_41x16", map(work_fill, loop(45)))
    animation("progress_rest_41x22", map(rest_fill, loop(75)))

    animation("arrow_red_5x5", [arrow(rgb(0xFF3C4A), t) for t in loop(30)])
    animation("arrow_green_5x5", [arrow(rgb(0x0AE974), t) for t in loop(30)])
    # The player loops, so the overview holds its last picture until the scene has surely ended.
    animation("overview_72x16", [overview(min(t, 1)) for t in once(frames_in(2700)) * 1.2])
    animation("ending_particles_72x16", map(ending_particles, loop(60)))
    animation("ending_progress_72x16", map(ending_progress, once(27)))
    animation("finished_confetti_72x16", map(confetti, loop(90)))
