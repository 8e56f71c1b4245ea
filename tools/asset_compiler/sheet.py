"""Pixel sheets: text files in which named pictures stand side by side.

Paragraphs are separated by empty lines. A block of pictures starts with "=" and their names; the
rows follow, one character a pixel. Lines that start with "//" are comments.
"""

import functools
from pathlib import Path

import numpy as np

ASSETS = Path(__file__).resolve().parents[2] / "assets"


def paragraphs(path):
    for paragraph in path.read_text(encoding="utf-8").split("\n\n"):
        if lines := [line for line in paragraph.splitlines() if not line.startswith("//")]:
            yield lines


def block(lines):
    """Pairs of a name and that picture's rows."""
    columns = zip(*(line.split() for line in lines[1:]), strict=True)
    return zip(lines[0].split()[1:], columns, strict=True)


@functools.cache
def pictures(name):
    """The pictures of assets/<name>.txt by name, as rows of RGBA bytes."""
    (entries,) = paragraphs(ASSETS / "icons" / "palette")
    palette = {entry[0]: list(bytes.fromhex(entry.split()[1])) for entry in entries}
    return {
        title: np.array([[palette[pixel] for pixel in row] for row in rows], np.uint8)
        for lines in paragraphs(ASSETS / f"{name}.txt")
        for title, rows in block(lines)
    }
