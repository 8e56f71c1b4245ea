"""Pixel fonts: reads the glyph sheets of assets/fonts and writes the binary .font format."""

import functools
import struct
import unicodedata
from dataclasses import dataclass, field

import numpy as np

from . import sheet
from .bits import BitWriter

SHEETS = sheet.ASSETS / "fonts"

LATIN_1_LETTERS = range(0xC0, 0x100)
MARKS_BELOW = "\u0327\u0328"
SPACING_MARKS = {"¨": "\u0308", "¯": "\u0304", "´": "\u0301", "¸": "\u0327"}
LOOK_ALIKES = {"\u00a0": " ", "\u00ad": "-", "‘": "'", "’": "'", "“": '"', "”": '"', "−": "-"}
HAIR_SPACE = "\u200a"


@dataclass(frozen=True)
class Glyph:
    ink: np.ndarray  # rows of booleans
    bottom: int  # height of the last row above the baseline; negative for a descender

    @property
    def width(self):
        return self.ink.shape[1]

    @property
    def top(self):
        return self.bottom + self.ink.shape[0]


def _trimmed(ink, bottom):
    """Drops empty rows. Empty columns stay: they are how a sheet widens a glyph."""
    rows = np.flatnonzero(ink.any(axis=1))
    return Glyph(ink[rows[0] : rows[-1] + 1], bottom + len(ink) - 1 - int(rows[-1]))


def _bold(glyph):
    """Doubles every stem to the right, unless that would close a gap of one pixel."""
    ink = np.pad(glyph.ink, ((0, 0), (1, 2)))
    return Glyph(ink[:, 1:-1] | (ink[:, :-2] & ~ink[:, 2:]), glyph.bottom)


def _repeated_rows(glyph):
    return [y for y in range(1, len(glyph.ink)) if (glyph.ink[y] == glyph.ink[y - 1]).all()]


def _taller(glyph):
    """Adds a row to a letter in its body, where a stem runs straight if there is such a place."""
    if glyph.top < 7 or glyph.bottom > 0:
        return glyph
    body = [y for y in _repeated_rows(glyph) if 1 < glyph.top - y < 7]
    row = body[0] if body else glyph.top - 2
    return Glyph(np.insert(glyph.ink, row, glyph.ink[row], axis=0), glyph.bottom)


def _double(glyph):
    """Scales by two and fills the inner corners of diagonal steps."""
    ink = np.pad(glyph.ink, 1)
    big = glyph.ink.repeat(2, axis=0).repeat(2, axis=1)
    for dy in (-1, 1):
        for dx in (-1, 1):
            beside, above, across = (
                np.roll(ink, shift, (0, 1))[1:-1, 1:-1]
                for shift in ((0, -dx), (-dy, 0), (-dy, -dx))
            )
            big[max(dy, 0) :: 2, max(dx, 0) :: 2] |= beside & above & ~across
    return Glyph(big, glyph.bottom * 2)


TRANSFORMS = {"bold": _bold, "taller": _taller, "double": _double}


def _overlay(letter, mark, mark_bottom):
    """The letter with a mark centred on it."""
    parts = (letter, Glyph(mark.ink, mark_bottom))
    top, bottom = max(p.top for p in parts), min(p.bottom for p in parts)
    ink = np.zeros((top - bottom, max(p.width for p in parts)), bool)
    for part in parts:
        left = (ink.shape[1] - part.width + 1) // 2
        ink[top - part.top : top - part.bottom, left : left + part.width] |= part.ink
    return Glyph(ink, bottom)


@dataclass
class Font:
    """Sizes are in pixels and carry the names of the sheet's settings."""

    capitals: int = 0
    ascent: int = 0
    descent: int = 0
    space: int = 0
    spacing: int = 1
    drawn: dict = field(default_factory=dict)  # what a derived font inherits, accents included
    glyphs: dict = field(default_factory=dict)  # what the file holds

    def advance(self, char):
        return self.glyphs[char].width + self.spacing

    def render(self, text):
        """The ink of one line of text, as high as the line."""
        ink = np.zeros((self.ascent + self.descent, sum(map(self.advance, text))), bool)
        x = 0
        for char in text:
            glyph = self.glyphs[char]
            rows = slice(self.ascent - glyph.top, self.ascent - glyph.bottom)
            ink[rows, x : x + glyph.width] = glyph.ink
            x += self.advance(char)
        return ink[:, : x - self.spacing]


def _accented(font, char):
    """Composes a letter from its base and one accent; None when the font lacks either."""
    parts = unicodedata.normalize("NFD", char)
    if len(parts) != 2 or not all(part in font.drawn for part in parts):
        return None
    letter, mark = font.drawn[parts[0]], font.drawn[parts[1]]
    height = len(mark.ink)
    if parts[1] in MARKS_BELOW:
        return _overlay(letter, mark, max(letter.bottom - height, -font.descent))
    if parts[0] in "iі":
        letter = font.drawn["ı"]
    if letter.top + height > font.ascent and char.isupper():
        return _accented(font, char.lower())
    # A capital gives up a row of its stems to keep clear of its accent, if it can spare one.
    if letter.top + height >= font.ascent and font.capitals > 5 and _repeated_rows(letter):
        spare = min(reversed(_repeated_rows(letter)), key=lambda y: letter.ink[y].sum())
        letter = Glyph(np.delete(letter.ink, spare, axis=0), letter.bottom)
    return _overlay(letter, mark, min(letter.top + 1, font.ascent - height))


def _complete(font, composed):
    """Fills `glyphs` with what was drawn and what follows from it."""
    glyphs = {c: g for c, g in font.drawn.items() if not unicodedata.combining(c)}
    for char in map(chr, composed):
        if char not in glyphs and (glyph := _accented(font, char)):
            glyphs[char] = glyph
    for char, mark in SPACING_MARKS.items():
        ink = font.drawn[mark].ink
        glyphs[char] = Glyph(ink, (0 if mark in MARKS_BELOW else font.capitals) - len(ink))
    glyphs[" "] = Glyph(np.zeros((0, font.space - font.spacing), bool), 0)
    glyphs[HAIR_SPACE] = Glyph(np.zeros((0, 0), bool), 0)
    glyphs.update({char: glyphs[twin] for char, twin in LOOK_ALIKES.items()})
    font.glyphs = dict(sorted(glyphs.items()))


def _read_block(lines, capitals):
    """A line of names over columns of pixels whose first row is the top of the capitals."""
    for name, rows in sheet.block(lines):
        char = chr(int(name[2:], 16)) if name.startswith("U+") else name
        ink = np.array([[pixel == "#" for pixel in row] for row in rows])
        yield char, _trimmed(ink, capitals - len(rows))


@functools.cache
def load(name):
    """The font of the sheet assets/fonts/<name>.txt."""
    font, composed, twins, lift = Font(), list(LATIN_1_LETTERS), [], 0
    for lines in sheet.paragraphs(SHEETS / f"{name}.txt"):
        if lines[0].startswith("="):
            font.drawn.update(_read_block(lines, font.capitals))
            continue
        for key, *values in map(str.split, lines):
            if key == "from":
                font.drawn = dict(load(values[0]).drawn)
                for transform in values[1:]:
                    font.drawn = {c: TRANSFORMS[transform](g) for c, g in font.drawn.items()}
            elif key == "compose":
                for first, last in (value.split("-") for value in values):
                    composed += range(int(first, 16), int(last, 16) + 1)
            elif key == "same":
                twins += values
            elif key == "raise":
                lift = int(values[0])
            elif key in ("capitals", "ascent", "descent", "space", "spacing"):
                setattr(font, key, int(values[0]))
            else:
                raise ValueError(f"{name}: unknown setting '{key}'")
    for char, twin in twins:
        font.drawn[char] = font.drawn[twin]
    font.drawn = {c: Glyph(g.ink, g.bottom + lift) for c, g in font.drawn.items()}
    _complete(font, composed)
    for char, glyph in font.glyphs.items():
        if glyph.top > font.ascent or glyph.bottom < -font.descent:
            raise ValueError(f"{name}: '{char}' does not fit the line")
    return font


OFFSET_BITS, SIZE_BITS, ADVANCE_BITS = 6, 5, 6
SPARSE_TINY_MAP = 3
TABLE_HEADER_SIZE = 8


def _table(label, body):
    body += bytes(-len(body) % 4)
    return struct.pack("<I4s", TABLE_HEADER_SIZE + len(body), label) + body


def _head(font):
    version, more_tables, line_gap, default_advance, kerning_scale = 1, 3, 0, 0, 16
    extent = (font.ascent, -font.descent)
    metrics = struct.pack(
        "<IHHHhHhH", version, more_tables, font.capitals, *extent, *extent, line_gap
    )
    metrics += struct.pack("<hhHH", -font.descent, font.ascent, default_advance, kerning_scale)
    short_offsets, wide_ids, whole_advances, bits_per_pixel = 0, len(font.glyphs) > 255, 0, 1
    formats = [short_offsets, wide_ids, whole_advances, bits_per_pixel]
    formats += [OFFSET_BITS, SIZE_BITS, ADVANCE_BITS]
    # No compression, no sub-pixels, a spare byte, then the underline's position and thickness.
    return metrics + bytes(formats) + struct.pack("<3xhH", -1, 1)


def _character_map(codes):
    """One sorted list of code points; the glyphs follow in the same order from id 1."""
    list_offset, first = TABLE_HEADER_SIZE + 4 + 16, codes[0]
    span = (first, codes[-1] - first + 1)
    header = struct.pack("<IIIHHHBx", 1, list_offset, *span, 1, len(codes), SPARSE_TINY_MAP)
    return header + struct.pack(f"<{len(codes)}H", *(code - first for code in codes))


def _glyph_record(font, char):
    glyph, bits = font.glyphs[char], BitWriter()
    bits.put(font.advance(char), ADVANCE_BITS)
    bits.put(0, OFFSET_BITS)
    bits.put(glyph.bottom, OFFSET_BITS)
    bits.put(glyph.width if glyph.ink.size else 0, SIZE_BITS)
    bits.put(len(glyph.ink), SIZE_BITS)
    for pixel in glyph.ink.flat:
        bits.put(int(pixel), 1)
    return bits.bytes()


def encode(font):
    """The font as `lv_font_conv --format bin --bpp 1 --no-kerning` lays one out."""
    records = [b""] + [_glyph_record(font, char) for char in font.glyphs]
    offsets = np.cumsum([TABLE_HEADER_SIZE] + [len(record) for record in records[:-1]])
    return (
        _table(b"head", _head(font))
        + _table(b"cmap", _character_map([ord(char) for char in font.glyphs]))
        + _table(b"loca", struct.pack(f"<I{len(offsets)}H", len(offsets), *offsets))
        + _table(b"glyf", b"".join(records))
    )
