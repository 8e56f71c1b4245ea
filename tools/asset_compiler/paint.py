"""A small painter for animations.

A colour is three numbers from 0 to 1, or a whole picture of them. A shape is a picture of
coverages from 0 to 1; shapes are combined by arithmetic. Pixel (x, y) spans x..x+1 and y..y+1.
"""

import numpy as np

from . import font, sheet


def rgb(value):
    return np.array([value >> 16, value >> 8 & 255, value & 255]) / 255


BLACK, WHITE = rgb(0x000000), rgb(0xFFFFFF)


def ramp(value, start, end):
    """0 up to `start`, 1 from `end` on, linear in between; `end` may be the smaller."""
    return np.clip((value - start) / (end - start), 0, 1)


def ease(t):
    return t * t * (3 - 2 * t)


def ease_out(t):
    return 1 - (1 - t) ** 3


def bump(distance, width):
    """1 at distance 0, falling softly to 0 at `width` on either side."""
    return ease(ramp(np.abs(distance), width, 0))


def wave(turns):
    """Swings between 0 and 1 once a turn, from 0."""
    return 0.5 - 0.5 * np.cos(2 * np.pi * turns)


def mix(first, second, amount):
    """The colour between two others; `amount` may be a shape."""
    return first + (second - first) * np.asarray(amount)[..., None]


def once(count):
    """The times of an animation that runs from 0 to 1."""
    return np.linspace(0, 1, count)


def loop(count):
    """The times of a loop, in which 1 is 0 again."""
    return np.arange(count) / count


def scatter(seed, count, numbers):
    """`count` rows of `numbers` random values from 0 to 1, the same in every build."""
    return np.random.RandomState(seed).random_sample((count, numbers))


def sprite(name, source="graphics/sprites"):
    """The opacity of a picture from a pixel sheet."""
    return sheet.pictures(source)[name][..., 3] / 255


def lettering(face, text):
    """One line of text, cut to its ink below and to the height of the capitals above."""
    typeface = font.load(face)
    ink = typeface.render(text)[typeface.ascent - typeface.capitals :]
    return ink[: np.flatnonzero(ink.any(axis=1))[-1] + 1].astype(float)


class Canvas:
    """Starts transparent unless it is given a background. `x` and `y` are the pixels' centres."""

    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        self.y, self.x = np.mgrid[:height, :width] + 0.5
        self._colour = np.zeros((height, width, 3))  # multiplied by the opacity
        self._opacity = np.zeros((height, width))
        if background is not None:
            self.paint(background)

    def paint(self, colour, shape=1.0):
        shape = np.clip(shape, 0, 1)
        self._colour = mix(self._colour, colour, shape)
        self._opacity += (1 - self._opacity) * shape
        return self

    def glow(self, colour, shape):
        """Adds light to an opaque picture."""
        self._colour = np.minimum(self._colour + colour * np.asarray(shape)[..., None], 1)
        return self

    def distance(self, x, y):
        return np.hypot(self.x - x, self.y - y)

    def disc(self, x, y, radius):
        return ramp(self.distance(x, y) - radius, 0.5, -0.5)

    def ring(self, x, y, radius, thickness):
        """`radius` is the outer one."""
        return self.disc(x, y, radius) - self.disc(x, y, radius - thickness)

    def box(self, x, y, width, height, radius=0):
        beyond_x = np.abs(self.x - x - width / 2) - width / 2 + radius
        beyond_y = np.abs(self.y - y - height / 2) - height / 2 + radius
        outside = np.hypot(np.maximum(beyond_x, 0), np.maximum(beyond_y, 0))
        inside = np.minimum(np.maximum(beyond_x, beyond_y), 0)
        return ramp(outside + inside - radius, 0.5, -0.5)

    def line(self, start, end, thickness):
        (x, y), (dx, dy) = start, np.subtract(end, start)
        along = np.clip(((self.x - x) * dx + (self.y - y) * dy) / (dx * dx + dy * dy), 0, 1)
        return self.disc(x + along * dx, y + along * dy, thickness / 2)

    def spark(self, x, y):
        """One pixel's worth of light, shared among the pixels around a point."""
        return ramp(np.abs(self.x - x), 1, 0) * ramp(np.abs(self.y - y), 1, 0)

    def place(self, stencil, x=None, y=None):
        """A small picture as a shape, on whole pixels; centred unless told where."""
        height, width = stencil.shape
        x = (self.width - width) // 2 if x is None else int(round(x))
        y = (self.height - height) // 2 if y is None else int(round(y))
        rows = np.clip(np.arange(self.height) - y, -1, height) + 1
        columns = np.clip(np.arange(self.width) - x, -1, width) + 1
        return np.pad(stencil, 1)[np.ix_(rows, columns)]

    def pixels(self):
        """Rows of RGBA bytes."""
        colour = self._colour / np.maximum(self._opacity, 1e-6)[..., None]
        pixels = np.round(np.clip(np.dstack([colour, self._opacity]), 0, 1) * 255).astype(np.uint8)
        return pixels * (pixels[..., 3:] > 0)
