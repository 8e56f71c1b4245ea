"""Card images made and checked with Linux's own file system tools, not with FatFs."""

import os
import struct
import subprocess

SECTOR = 512
MIB = 1 << 20
ENVIRONMENT = {**os.environ, "PATH": os.environ["PATH"] + ":/usr/sbin:/sbin"}
_ENTRY = struct.Struct("<4xB3xII")  # A partition's type, first sector and length.
_TABLE = 446


def _copy_data(source, source_start, size, target, target_start):
    """Skips the holes, which are nearly everything."""
    offset, end = source_start, source_start + size
    while True:
        try:
            offset = os.lseek(source.fileno(), offset, os.SEEK_DATA)
        except OSError:
            return
        if offset >= end:
            return
        length = min(os.lseek(source.fileno(), offset, os.SEEK_HOLE), end) - offset
        data = os.pread(source.fileno(), length, offset)
        os.pwrite(target.fileno(), data, target_start + offset - source_start)
        offset += length


def _run(*command):
    done = subprocess.run(command, capture_output=True, text=True, env=ENVIRONMENT, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def make_card(image, size_mib, volumes_mib=()):
    """A card with an exFAT partition of each size; without any it is blank."""
    image.parent.mkdir(parents=True, exist_ok=True)
    scratch = image.with_name("volume.img")
    with image.open("wb") as card:
        card.truncate(size_mib * MIB)
        start = MIB
        for index, size in enumerate(mib * MIB for mib in volumes_mib):
            with scratch.open("w+b") as volume:
                volume.truncate(size)
                _run("mkfs.exfat", "-L", f"LINUX{index}", scratch)
                _copy_data(volume, 0, size, card, start)
            entry = _ENTRY.pack(7, start // SECTOR, size // SECTOR)
            os.pwrite(card.fileno(), entry, _TABLE + index * _ENTRY.size)
            os.pwrite(card.fileno(), b"\x55\xaa", SECTOR - 2)
            start += size


def check_volume(image, index):
    """Fails unless fsck finds the partition clean; returns its report."""
    scratch = image.with_name("volume.img")
    with image.open("rb") as card, scratch.open("wb") as volume:
        _, first, count = _ENTRY.unpack_from(card.read(SECTOR), _TABLE + index * _ENTRY.size)
        volume.truncate(count * SECTOR)
        _copy_data(card, first * SECTOR, count * SECTOR, volume, 0)
    return _run("fsck.exfat", "-n", scratch)
