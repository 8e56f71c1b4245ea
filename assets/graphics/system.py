"""Spinners, title icons and the animations that all apps share."""

import numpy as np
from _look import BLUE, GREY, REST, front

from asset_compiler.paint import (
    BLACK, WHITE, Canvas, bump, ease, ease_out, lettering, loop, mix, once, ramp, rgb, sprite, wave,
)  # fmt: skip


def spinner(size, thickness, t):
    canvas, middle = Canvas(size, size), size / 2
    angle = np.arctan2(canvas.y - middle, canvas.x - middle) / (2 * np.pi)
    behind = (t - angle) % 1
    tail = np.minimum(ramp(behind, 0, 0.04), ramp(behind, 0.8, 0.15))
    return canvas.paint(
        WHITE, canvas.ring(middle, middle, middle, thickness) * (0.12 + 0.88 * tail)
    )


def pairing(t):
    """A pulse of light runs through the letter and out along its waves."""
    canvas = Canvas(8, 8)
    sign = sprite("ble_front_8x8", "icons/ble_settings")
    pulse = bump(canvas.distance(0, 3.5) + 3 - 15 * t, 3)
    return canvas.paint(mix(BLUE.main, WHITE, pulse), sign)


def invitation(frame):
    """Ripples from the Start key above the display, in step with the two dips of the text."""
    canvas = front()
    reach = np.hypot(canvas.x - 36, (canvas.y + 3) * 1.5)
    for start, strength in ((0, 0.5), (22, 0.3)):
        age = ramp(frame, start, start + 22)
        fading = np.sin(np.pi * age**0.5)
        canvas.glow(rgb(0xC8DCFF), bump(reach - 46 * age**0.8, 7) * fading * strength)
    return canvas


def wipe(t, direction):
    """Multiplied with the new app's picture, which it uncovers from one side."""
    canvas = front()
    along = 36 + direction * (canvas.x - 36)
    return canvas.paint(WHITE, ramp(ease(t) * 96 - along, 0, 24))


def start_menu(selected, nudge=0.0):
    """`selected` slides from 0 (Start) to 1 (Setup)."""
    canvas = Canvas(31, 16, BLACK)
    for row, word in enumerate(("START", "SETUP")):
        colour = mix(WHITE, GREY, abs(selected - row))
        canvas.paint(colour, canvas.place(lettering("kelmo_regular_5", word), 7, 2 + 7 * row))
    cursor = canvas.place(lettering("kelmo_regular_5", "▶"), 2 + round(nudge), 2 + 7 * selected)
    return canvas.paint(mix(mix(REST.main, REST.light, 0.3), rgb(0xFF6D16), selected), cursor)


def gear(size, colour, turn=0.0, scale=1.0):
    """Eight teeth, drawn eight times as large and averaged for smooth edges."""
    fine, middle = Canvas(size * 8, size * 8), size * 4
    radius = fine.distance(middle, middle) / (middle * max(scale, 0.01))
    angle = np.arctan2(fine.y - middle, fine.x - middle) - 2 * np.pi * turn
    tooth = (np.abs(radius * np.sin((angle + np.pi / 8) % (np.pi / 4) - np.pi / 8)) < 0.2) & (
        radius < 1.02
    )
    shape = (
        (((radius < 0.72) | tooth) & (radius > 0.34)).reshape(size, 8, size, 8).mean(axis=(1, 3))
    )
    return Canvas(size, size).paint(colour, ramp(shape, 0.15, 0.85))


def tiles(size, colours, t=1.0):
    """Four app tiles, which pop up one after the other."""
    canvas = Canvas(size, size)
    side = (size - 1) // 2
    for number, colour in enumerate(colours):
        x, y = np.array([(0, 0), (1, 0), (1, 1), (0, 1)][number]) * (size - side)
        grown = side * ease_out(ramp(t, 0.15 * number, 0.15 * number + 0.55))
        inset = (side - grown) / 2
        tile = canvas.box(x + inset, y + inset, grown, grown, radius=grown * 0.3)
        canvas.paint(colour, tile * min(grown, 1))
    return canvas


def title_icon(card, path, draw):
    """`draw` takes how far the icon has appeared. It must be gone quickly when the app ends."""
    leaving = [draw(t) for t in (0.4, 0.2, 0.08, 0.0)]
    card.sequence(path, {"enter": map(draw, once(18)), "steady": [draw(1.0)], "exit": leaving})


def build(card):
    shared = "shared/animations/"
    card.animation(shared + "spinner_front_8x8.anim", [spinner(8, 1.7, t) for t in loop(24)])
    card.animation(shared + "spinner_back_16x16.anim", [spinner(16, 2.4, t) for t in loop(24)])
    card.animation("ble_settings/animations/ble_pairing_8x8.anim", map(pairing, loop(36)))
    card.animation(
        shared + "wave_invitation_72x16.anim",
        map(invitation, range(45)),
        sections={"idle": range(44, 45)},
    )
    card.sequence(
        shared + "start_menu_31x16.anim",
        {
            "item-0": [start_menu(0, wave(t)) for t in loop(36)],
            "transition-0-to-1": [start_menu(t) for t in ease(once(6))[1:-1]],
            "item-1": [start_menu(1, wave(t)) for t in loop(36)],
            "transition-1-to-0": [start_menu(1 - t) for t in ease(once(6))[1:-1]],
        },
    )
    card.sequence(
        "desktop/animations/horizontal_mask_transition_72x16.anim",
        {
            "left_to_right": [wipe(t, 1) for t in once(10)],
            "right_to_left": [wipe(t, -1) for t in once(10)],
        },
    )

    steel = rgb(0xA8C0E0)
    title_icon(
        card,
        "settings/animations/settings_front_13x13.anim",
        lambda t: gear(13, steel, turn=ease_out(t) / 4, scale=ease_out(min(2 * t, 1))),
    )
    card.image("settings/images/settings_back_18x18.image", gear(18, WHITE))
    colours = [rgb(0xFF2435), rgb(0xFFC61A), rgb(0x1F6FFF), rgb(0x16B850)]
    title_icon(
        card, "apps_menu/animations/apps_menu_front_13x13.anim", lambda t: tiles(13, colours, t)
    )
    card.image("apps_menu/images/apps_menu_back_18x18.image", tiles(18, [WHITE] * 4))
