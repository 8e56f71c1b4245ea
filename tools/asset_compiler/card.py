"""Where assets go: a source's `build(card)` hands each of its results to one of these methods."""

import io
import re
import runpy
import struct
import sys

import numpy as np
from PIL import Image

from . import anim, font, sheet

SAMPLE_RATE = 44100
IMAGE_MAGIC, ARGB8888 = 0x19, 0x10


def _checked(path, picture):
    """The picture as RGBA bytes; it must have the size that its name promises."""
    pixels = picture if isinstance(picture, np.ndarray) else picture.pixels()
    named = re.search(r"(\d+)x(\d+)\.\w+$", path)
    if not named or pixels.shape[:2] != (int(named[2]), int(named[1])):
        raise ValueError(f"{path}: the picture is {pixels.shape[1]}x{pixels.shape[0]}")
    return pixels


class Card:
    """Collects files. A path without a leading slash lies under /ext/apps_assets."""

    def __init__(self):
        self.files = {}
        self.previews = {}  # for the contact sheet: the pictures of each image and animation

    def file(self, path, content):
        self.files[path if path.startswith("/") else f"/ext/apps_assets/{path}"] = content

    def image(self, path, picture):
        """Writes a PNG or an .image, as the path's ending asks."""
        pixels = _checked(path, picture)
        self.previews[path] = [pixels]
        if path.endswith(".png"):
            png = io.BytesIO()
            Image.fromarray(pixels).save(png, "PNG")
            self.file(path, png.getvalue())
        else:
            height, width, _ = pixels.shape
            header = struct.pack("<BBHHHH2x", IMAGE_MAGIC, ARGB8888, 0, width, height, width * 4)
            self.file(path, header + pixels[..., [2, 1, 0, 3]].tobytes())

    def animation(self, path, frames, fps=30, sections=None):
        """`sections` maps names to ranges of frames; "default" always spans all of them."""
        self.previews[path] = [_checked(path, frame) for frame in frames]
        self.file(path, anim.encode(self.previews[path], fps, sections or {}))

    def sequence(self, path, parts, fps=30):
        """An animation whose sections follow each other; `parts` maps names to their frames."""
        frames, sections = [], {}
        for name, part in parts.items():
            start = len(frames)
            frames += part
            sections[name] = range(start, len(frames))
        self.animation(path, frames, fps, sections)

    def sound(self, path, samples):
        """`samples` lie between -1 and 1."""
        if np.abs(samples).max() > 1:
            raise ValueError(f"{path}: the sound clips")
        self.file(path, np.round(samples * 32767).astype("<i2").tobytes())

    def add(self, source):
        """Compiles a font's sheet, an app's sheet of icons or a program."""
        if source.suffix == ".py":
            sys.path.insert(0, str(source.parent))  # Programs share code with their neighbours.
            runpy.run_path(str(source))["build"](self)
            sys.path.pop(0)
        elif source.parent.name == "fonts":
            self.file(f"shared/fonts/{source.stem}.font", font.encode(font.load(source.stem)))
        else:
            for name, pixels in sheet.pictures(f"icons/{source.stem}").items():
                self.image(f"{source.stem}/images/{name}.image", pixels)
