"""Writes the .anim format: each frame is a mask of the pixels that changed, then their values."""

import struct

import numpy as np

from .bits import BitWriter

HEADER = struct.Struct("<8sBBBBHHBxIIII")
SECTION = struct.Struct("<III")
FRAME = struct.Struct("<BHH")

BGR888, BGRA8888 = 0, 2
MASK_NOTHING, MASK_EVERYTHING, MASK_RUNS_FROM_KEPT, MASK_BITMAP = 0, 1, 2, 4
PIXELS_RAW, PIXELS_QOI = 0, 2

RUN_ESCAPE, LONGEST_MASK_RUN, LONGEST_PIXEL_RUN = 7, 255, 62
QOI_DIFF, QOI_LUMA, QOI_RUN, QOI_RGB, QOI_RGBA = 0x40, 0x80, 0xC0, 0xFE, 0xFF


def encode_mask(changed):
    """The encoding, the length in bits and the bytes of the shortest mask for a row of flags."""
    if changed.all() or not changed.any():
        return MASK_EVERYTHING if changed.all() else MASK_NOTHING, 0, b""
    edges = np.flatnonzero(np.diff(changed, prepend=False, append=False))
    runs = BitWriter()
    for length in np.diff(edges, prepend=0).tolist():
        while length > LONGEST_MASK_RUN:
            runs.put(RUN_ESCAPE, 3)
            runs.put(LONGEST_MASK_RUN, 8)
            runs.put(0, 3)  # An empty run of the other kind, so that this one goes on.
            length -= LONGEST_MASK_RUN
        runs.put(min(length, RUN_ESCAPE), 3)
        if length >= RUN_ESCAPE:
            runs.put(length, 8)
    if runs.length < len(changed):
        return MASK_RUNS_FROM_KEPT, runs.length, runs.bytes()
    return MASK_BITMAP, len(changed), np.packbits(changed).tobytes()


def encode_qoi(pixels):
    """QOI operations for a list of RGBA pixels.

    The table of recent colours is not used: without it each operation depends only on the pixel
    before, and all of them can be chosen at once.
    """
    step = np.diff(pixels, axis=0, prepend=np.uint8([[0, 0, 0, 255]])).astype(np.int8).astype(int)
    red, green, blue, alpha = step.T
    repeats = ~step.any(axis=1)
    index = np.arange(len(pixels))
    run = (index - np.maximum.accumulate(np.where(repeats, -1, index)) - 1) % LONGEST_PIXEL_RUN
    run_ends = ~np.append(repeats[1:], False) | (run == LONGEST_PIXEL_RUN - 1)

    def within(bound, *values):
        return np.all([(-bound <= value) & (value < bound) for value in values], axis=0)

    is_diff = within(2, red, green, blue)
    is_luma = within(32, green) & within(8, red - green, blue - green)
    cases = [repeats, alpha != 0, is_diff, is_luma]
    diff = QOI_DIFF | (red + 2) << 4 | (green + 2) << 2 | (blue + 2)
    tags = np.select(cases, [QOI_RUN | run, QOI_RGBA, diff, QOI_LUMA | (green + 32)], QOI_RGB)
    lengths = np.select(cases, [run_ends, 5, 1, 2], 4)
    operations = np.column_stack([tags, pixels])
    operations[lengths == 2, 1] = ((red - green + 8) << 4 | (blue - green + 8))[lengths == 2]
    return operations[np.arange(5) < lengths[:, None]].astype(np.uint8).tobytes()


def _encode_pixels(pixels, channels):
    raw = pixels[:, [2, 1, 0, 3][:channels]].tobytes()
    qoi = encode_qoi(pixels) if len(pixels) else raw
    return (PIXELS_QOI, qoi) if len(qoi) < len(raw) else (PIXELS_RAW, raw)


def encode(frames, fps, sections):
    """`frames` are RGBA pictures of one size; `sections` maps names to ranges of their indexes."""
    height, width, _ = frames[0].shape
    sections = {"default": range(len(frames)), **sections}
    channels = 3 if all((frame[..., 3] == 255).all() for frame in frames) else 4
    # A section may be entered from anywhere, so it starts with a whole picture.
    whole = {section[0] for section in sections.values()}

    records, longest_mask, longest_pixels = [], 0, 0
    for number, frame in enumerate(frames):
        changed = (frame != frames[number - 1]).any(axis=2).ravel() | (number in whole)
        mask_kind, mask_bits, mask = encode_mask(changed)
        pixel_kind, pixels = _encode_pixels(frame.reshape(-1, 4)[changed], channels)
        records.append(
            FRAME.pack(mask_kind << 4 | pixel_kind, mask_bits, len(pixels)) + mask + pixels
        )
        longest_mask, longest_pixels = max(longest_mask, mask_bits), max(
            longest_pixels, len(pixels)
        )

    table_size = sum(SECTION.size + len(name) + 1 for name in sections)
    offsets = np.cumsum([HEADER.size + table_size] + [len(record) for record in records])
    table = b"".join(
        SECTION.pack(section[0], section[-1], offsets[section[0]]) + name.encode("ascii") + b"\0"
        for name, section in sections.items()
    )
    body = b"".join(records)
    picture = (width, height, BGR888 if channels == 3 else BGRA8888)
    counts = (len(table), len(body), len(sections), len(frames))
    header = HEADER.pack(b"bicycle1", 0, *picture, longest_mask, longest_pixels, fps, *counts)
    return header + table + body
