"""The themes that can stand in for the timer's own sign, in the order of the theme picker."""

import json

import numpy as np
from _look import AMBER, BLUE, REST, VIOLET, WORK, front, gradient, plate, sheen, write

from asset_compiler.paint import BLACK, WHITE, bump, lettering, loop, mix, ramp, rgb, sprite, wave

YELLOW = rgb(0xFFC000)
ICON_GAP = 3


def notice(tone, icon, text, decorate):
    """A sign with an icon and a word. `decorate` gets the canvas and the icon's middle."""
    canvas = front()
    canvas.paint(gradient(canvas, tone))
    picture, word = sprite(icon), lettering("kelmo_bold_10", text)
    left = (72 - picture.shape[1] - ICON_GAP - word.shape[1]) // 2
    decorate(canvas, left + picture.shape[1] / 2)
    write(canvas, picture, left, (17 - len(picture)) // 2)
    write(canvas, word, left + picture.shape[1] + ICON_GAP, (16 - len(word)) // 2)
    return canvas.paint(BLACK, 1 - plate(canvas, 72))


def broadcast(tone, t):
    def decorate(canvas, x):
        reach = canvas.distance(x, 8)
        canvas.glow(tone.light, 0.35 * wave(reach / 11 - t) ** 3 * ramp(reach, 45, 5))

    return decorate


def gleam(tone, t):
    return lambda canvas, _: canvas.glow(tone.light, 0.35 * sheen(canvas, 2.5 * t))


def keep_out(t):
    """Barrier tape runs along both edges."""
    canvas = front()
    tape = np.abs(canvas.y - 8) > 6
    run = (canvas.x + canvas.y + 8 * t * np.sign(canvas.y - 8)) / 8
    canvas.paint(YELLOW, tape * ramp(wave(run), 0.3, 0.7))
    word = canvas.place(lettering("kelmo_bold_10", "KEEP OUT"))
    return canvas.paint(mix(YELLOW, WHITE, 0.5 * wave(t)), word)


def on_air(t):
    return notice(WORK, "microphone", "ON AIR", broadcast(WORK, t))


def on_call(t):
    return notice(BLUE, "handset", "ON CALL", broadcast(BLUE, t))


def meeting(t):
    return notice(VIOLET, "people", "MEETING", gleam(VIOLET, t))


def coffee(t):
    def steam(canvas, x):
        for offset in (-3, 1):
            path = x + offset + 1.5 * wave(canvas.y / 5 + t) - 0.75
            canvas.paint(WHITE, 0.7 * bump(canvas.x - path, 1.1) * (canvas.y < 4))

    return notice(AMBER, "cup", "COFFEE", steam)


def lunch(t):
    return notice(REST, "cutlery", "LUNCH", gleam(REST, t))


def build(card):
    themes = ((keep_out, 24), (on_air, 36), (on_call, 45), (meeting, 90), (coffee, 45), (lunch, 90))
    for order, (draw, frame_count) in enumerate(themes, start=1):
        folder = f"/ext/apps_assets/kelmo/themes/{draw.__name__}"
        background = f"{folder}/{draw.__name__}_72x16.anim"
        card.animation(background, map(draw, loop(frame_count)))
        description = json.dumps({"order": order, "bg_path": background}, indent=2)
        card.file(f"{folder}/theme.json", f"{description}\n".encode())
