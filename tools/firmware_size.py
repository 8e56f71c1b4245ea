"""Prints the Cortex-M33 size of the firmware's own modules, given their archives.

Nothing is linked, so an inline function or template that several objects carry is counted once,
as a linker would keep it. Functions that nobody calls are still counted.
"""

import argparse
import collections
import re
import subprocess


def sections(archive):
    """Yields (name, size, shared) for each section that takes up flash or RAM."""
    listing = subprocess.run(
        ["arm-none-eabi-readelf", "--wide", "--section-headers", archive],
        capture_output=True, text=True, check=True).stdout
    row = r"\] (\S+) +\S+ +[0-9a-f]{8} [0-9a-f]+ ([0-9a-f]+) [0-9a-f]{2} +([A-Z]+) "
    for name, size, flags in re.findall(row, listing):
        if "A" in flags:
            yield name, int(size, 16), "G" in flags


def main(archives):
    totals = collections.Counter()
    seen = set()
    for archive in archives:
        for name, size, shared in sections(archive):
            if shared and name in seen:
                continue
            seen.add(name)
            totals[next((k for k in (".bss", ".data") if name.startswith(k)), ".text")] += size
    print(f"Cortex-M33, {len(archives)} modules of our own: {totals['.text']} bytes of code and "
          f"constants, {totals['.data']} of data, {totals['.bss']} zeroed")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archives", nargs="+", metavar="ARCHIVE", help="a module's static library")
    main(parser.parse_args().archives)
