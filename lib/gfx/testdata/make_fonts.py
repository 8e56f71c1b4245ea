#!/usr/bin/python3
"""Makes the sample fonts here with npm's lv_font_conv, and that tool's own dumps of them.

usage: make_fonts.py LV_FONT_CONV LiberationSans-Regular.ttf
"""
import json
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).parent
# Kerned pairs, a block for long runs, and ranges that are dense, gapped and sparse.
LETTERS = " ATVWaovwy°→█" + "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡ" + "АБВГДЖЗИЙКМНОПРТУФХЦШЩЪЫЬЮЯабвдежзи"
VARIANTS = {
    "1bit": "--bpp 1 --no-kerning",
    "1bit_kerned": "--bpp 1",
    "2bit_packed": "--bpp 2 --no-kerning --no-prefilter",
    "2bit_kerned": "--bpp 2 --no-compress",
    "4bit": "--bpp 4 --no-kerning --no-compress",
    "4bit_packed_kerned": "--bpp 4 --force-fast-kern-format",
}


def convert(options, form, output):
    tool, typeface = sys.argv[1:]
    subprocess.run([tool, "--font", typeface, "--symbols", LETTERS, "--size", "13",
                    *options.split(), "--format", form, "-o", output], check=True)


def write_dump(name, bpp):
    with tempfile.TemporaryDirectory() as folder:
        convert(f"--bpp {bpp} --full-info", "dump", folder)
        font = json.loads(pathlib.Path(folder, "font_info.json").read_text())
    # A glyph: code, advance, x, y, width, height, pixels, number of kerned pairs, and the pairs.
    lines = [f"{font['ascent']} {font['descent']}"]
    for glyph in font["glyphs"]:
        box = [glyph["bbox"][key] for key in ("x", "y", "width", "height")]
        pixels = "x" + "".join(f"{level >> 4:x}" for line in glyph["pixels"] for level in line)
        pairs = [word for pair in glyph["kerning"].items() for word in pair]
        row = [glyph["code"], glyph["advanceWidth"], *box, pixels, len(pairs) // 2, *pairs]
        lines.append(" ".join(map(str, row)))
    (HERE / name).write_text("\n".join(lines) + "\n")


for variant, variant_options in VARIANTS.items():
    convert(variant_options, "bin", HERE / f"{variant}.font")
# At one bit the converter hints the outlines differently.
write_dump("mono.dump", 1)
write_dump("grey.dump", 4)
