"""The owner at the device: reads the back display, and finds the way through menus by it."""

import io
import subprocess

import numpy as np
from PIL import ImageOps

from asset_compiler import font

FONTS = ("kelmo_regular_9", "kelmo_regular_7", "kelmo_bold_10")
LONGEST_MENU = 14


def ink_levels(picture, text):
    """The grey level of each place where `text` stands, pixel for pixel, in one of the fonts."""
    levels = []
    for name in FONTS:
        ink = font.load(name).render(text)
        rows = np.flatnonzero(ink.any(axis=1))
        ink = ink[rows[0] : rows[-1] + 1]
        height, width = np.subtract(picture.shape, ink.shape) + 1
        if width < 1:
            continue
        ys, xs = np.indices((height, width)).reshape(2, -1)
        first_y, first_x = np.argwhere(ink)[0]
        for (y, x), is_ink in np.ndenumerate(ink):
            fits = (picture[ys + y, xs + x] == picture[ys + first_y, xs + first_x]) == is_ink
            ys, xs = ys[fits], xs[fits]
        levels += picture[ys + first_y, xs + first_x].tolist()
    return levels


class Owner:
    def __init__(self, device):
        self.device = device

    def sees(self, text):
        """One line, or a part of one."""
        return bool(ink_levels(np.asarray(self.device.back()), text))

    def sees_focused(self, text):
        """The focused row is black on white."""
        return 0 in ink_levels(np.asarray(self.device.back()), text)

    def wait_for(self, *texts, timeout_ms=20_000, step_ms=100):
        self.device.wait_until(lambda: all(map(self.sees, texts)), timeout_ms, step_ms)

    def wait_for_server(self, *texts):
        """In small steps, because a server on the host answers in real time."""
        self.wait_for(*texts, timeout_ms=15_000, step_ms=10)

    def scan(self):
        """What a phone makes of the QR code on the back display."""
        picture = io.BytesIO()
        ImageOps.expand(ImageOps.scale(self.device.back(), 4, resample=0), 16).save(picture, "PNG")
        return subprocess.run(["zbarimg", "--quiet", "--raw", "--nodbus", "png:-"], check=True,
                              input=picture.getvalue(), capture_output=True).stdout.decode().strip()

    def press(self, *keys):
        for key in keys:
            self.device.key(key)
            self.device.advance(200)

    def turn(self, steps):
        self.device.turn(steps)
        self.device.advance(300)

    def focus(self, text):
        for step in [1] * LONGEST_MENU + [-1] * 2:  # The options of a dialog do not wrap.
            if self.sees_focused(text):
                return
            self.turn(step)
        raise AssertionError(f"no row '{text}'")

    def choose(self, *texts):
        """Each in turn: turns the encoder to that row or option, and presses Ok."""
        for text in texts:
            self.focus(text)
            self.press("ok")

    def open_settings(self, title, app):
        """From wherever the device is, to the app of that row of the settings menu."""
        self.device.wait_until(self._is_past_welcome, step_ms=100)
        self.device.switch("settings")
        self.device.wait_for_app("Settings menu")
        if not self._sees_a_menu():
            self.press("ok")
        self.choose(title)
        self.device.wait_for_app(app)

    def _is_past_welcome(self):
        """Only a device that nobody has touched yet waits for a key."""
        this_boot = self.device.console().rpartition("Boot mode")[2]
        if "Starting Power On" not in this_boot:
            return False
        if self.device.app() == "Power On" and "Waiting for the first key" in this_boot:
            self.device.pass_welcome()
        return self.device.app() not in (None, "Power On")

    def _sees_a_menu(self):
        return (np.asarray(self.device.back())[:, 10:130] == 255).all(axis=1).any()

    def expect_settings_menu(self, title):
        self.device.wait_for_app("Settings menu")
        assert self.sees_focused(title)
