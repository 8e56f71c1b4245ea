#!/usr/bin/python3
"""Compiles the sources under assets/ for the card, or shows them on a contact sheet."""

import argparse
import os
from pathlib import Path

# The pictures are tiny; a pool of threads would only slow the start.
os.environ["OPENBLAS_NUM_THREADS"] = "1"

from asset_compiler import contact_sheet, font
from asset_compiler.card import Card
from asset_compiler.sheet import ASSETS


def compiled(sources):
    card = Card()
    for source in sources:
        card.add(source.resolve())
    return card


def build(arguments):
    """Writes the files of some sources under a card's root, and their list to a manifest."""
    files = compiled(arguments.sources).files
    if arguments.manifest.exists():
        for path in set(arguments.manifest.read_text().splitlines()) - set(files):
            (arguments.root / path[1:]).unlink(missing_ok=True)
    for path, content in files.items():
        target = arguments.root / path[1:]
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content)
    arguments.manifest.write_text("".join(f"{path}\n" for path in files))


def embed(arguments):
    """Writes the C++ source that defines what assets/builtin.h declares."""
    files = {
        Path(path).stem: content for path, content in compiled(arguments.sources).files.items()
    }
    lines = ['#include "assets/builtin.h"', "namespace builtin_assets {"]
    for name in arguments.names.split(","):
        values = ",".join(map(str, files[name]))
        lines.append(f"alignas(4) static constexpr uint8_t {name}_bytes[] = {{{values}}};")
        lines.append(f"constinit const std::span<const uint8_t> {name}{{{name}_bytes}};")
    arguments.output.write_text("\n".join(lines + ["}\n"]))


def sheet(arguments):
    """Renders a contact sheet of some sources, or of all fonts, icons and animations."""
    patterns = ("fonts/*.txt", "icons/*.txt", "graphics/[!_]*.py")
    sources = arguments.sources or [s for pattern in patterns for s in sorted(ASSETS.glob(pattern))]
    fonts = [source.stem for source in sources if source.resolve().parent == font.SHEETS]
    previews = {name: [contact_sheet.specimen(name)] for name in fonts}
    previews.update(
        {Path(path).name: frames for path, frames in compiled(sources).previews.items()}
    )
    contact_sheet.render(previews).save(arguments.output)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    commands = parser.add_subparsers(required=True, metavar="COMMAND")
    for action, operands, source_count in (
        (build, {"root": Path, "manifest": Path}, "+"),
        (embed, {"output": Path, "names": str}, "+"),
        (sheet, {"output": Path}, "*"),
    ):
        command = commands.add_parser(action.__name__, help=action.__doc__)
        command.set_defaults(action=action)
        for name, kind in operands.items():
            command.add_argument(name, type=kind)
        command.add_argument("sources", type=Path, nargs=source_count)
    arguments = parser.parse_args()
    arguments.action(arguments)


if __name__ == "__main__":
    main()
