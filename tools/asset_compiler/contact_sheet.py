"""Lays out every font, image and animation on one picture, for judging them by eye."""

import numpy as np
from PIL import Image, ImageDraw

from . import font

WIDTH, MARGIN, CAPTION_HEIGHT, CAPTION_LETTER_WIDTH = 1900, 10, 12, 6
PAPER, BACKDROP, BACKDROP_OF_BLACK_ART = (44, 46, 54), (0, 0, 0, 255), (255, 255, 255, 255)
KEY_FRAMES = 6
SPECIMEN_LINE_LENGTH = 30


def _enlarged(pixels):
    opaque = pixels[pixels[..., 3] > 0]
    is_black_art = 0 < len(opaque) < pixels[..., 3].size and opaque[:, :3].max(axis=1).min() == 0
    is_black_art = is_black_art and opaque[:, :3].max() < 200
    picture = Image.fromarray(pixels)
    backdrop = Image.new("RGBA", picture.size, BACKDROP_OF_BLACK_ART if is_black_art else BACKDROP)
    scale = 8 if picture.width <= 24 else 4 if picture.width <= 72 else 2
    size = (picture.width * scale, picture.height * scale)
    return Image.alpha_composite(backdrop, picture).resize(size, Image.NEAREST)


def specimen(name):
    """All glyphs of a font, as one picture."""
    typeface = font.load(name)
    text = "".join(typeface.glyphs)
    starts = range(0, len(text), SPECIMEN_LINE_LENGTH)
    lines = [typeface.render(text[start : start + SPECIMEN_LINE_LENGTH]) for start in starts]
    width = max(line.shape[1] for line in lines)
    ink = np.vstack([np.pad(line, ((0, 1), (1, width + 1 - line.shape[1]))) for line in lines])
    return np.repeat(ink[..., None], 4, axis=2).astype(np.uint8) * 255


def render(previews):
    """`previews` maps captions to lists of RGBA pictures, of which a few are shown."""
    placed, x, y, row_height = [], MARGIN, MARGIN, 0
    for caption, frames in previews.items():
        chosen = sorted(
            {(2 * key + 1) * len(frames) // (2 * KEY_FRAMES) for key in range(KEY_FRAMES)}
        )
        tiles = [_enlarged(frames[index]) for index in chosen]
        width = max(len(tiles) * (tiles[0].width + 4), len(caption) * CAPTION_LETTER_WIDTH)
        if x + width > WIDTH and x > MARGIN:
            x, y, row_height = MARGIN, y + row_height, 0
        placed.append((x, y, caption, tiles))
        x += width + MARGIN
        row_height = max(row_height, CAPTION_HEIGHT + tiles[0].height + MARGIN)

    page = Image.new("RGB", (WIDTH, y + row_height), PAPER)
    for x, y, caption, tiles in placed:
        ImageDraw.Draw(page).text((x, y), caption)
        for number, tile in enumerate(tiles):
            page.paste(tile, (x + number * (tile.width + 4), y + CAPTION_HEIGHT))
    return page
