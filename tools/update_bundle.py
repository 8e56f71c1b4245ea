#!/usr/bin/python3
"""Builds firmware update bundles, the update server's directory file and the recovery image.

A bundle is a gzipped tar archive of update.json and the files that it names. The resources are a
plain tar archive of files for /ext. The same input gives the same bytes.
"""

import argparse
import gzip
import hashlib
import io
import json
import pathlib
import struct
import tarfile
import zlib

TARGET = 17
SRAM = 0x20000000

# A stack pointer, a reset vector and a branch to itself. The real stage is a project of its own;
# the simulator plays its part whatever the image holds.
PLACEHOLDER_STAGE = struct.pack("<IIH", SRAM + 0x1000, SRAM + 8 + 1, 0xE7FE)

FILE_NAMES = {
    "updater_stage": "stage.bin",
    "updater_resources": "resources.tar",
    "updater_dfu": "firmware.dfu",
    "updater_sil_fw": "coprocessor.rps",
    "updater_sil_radio_fw": "radio.rps",
}


def tar(files):
    """`files` maps names to bytes."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name, content in files.items():
            entry = tarfile.TarInfo(name)
            entry.size = len(content)
            archive.addfile(entry, io.BytesIO(content))
    return buffer.getvalue()


def update_files(name, images=None, **manifest_overrides):
    """The files of an update by name. `images` maps keys of FILE_NAMES to bytes."""
    images = {"updater_stage": PLACEHOLDER_STAGE, **(images or {})}
    manifest = {
        "version": 1,
        "update_name": name,
        "target": TARGET,
        "security_flags": 0,
        "updater_stage_crc32": zlib.crc32(images["updater_stage"]),
        **{key: FILE_NAMES[key] for key in images},
        **manifest_overrides,
    }
    files = {FILE_NAMES[key]: content for key, content in images.items()}
    return {"update.json": json.dumps(manifest, indent=2).encode(), **files}


def bundle(files):
    return gzip.compress(tar(files), mtime=0)


def directory(version, url, bundle_bytes, changelog="", channel="release", signed=False):
    """The text of a directory file that offers one bundle."""
    file = {
        "target": f"q{TARGET}",
        "type": "update_signed_tgz" if signed else "update_tgz",
        "url": url,
        "sha256": hashlib.sha256(bundle_bytes).hexdigest(),
    }
    versions = [{"version": version, "changelog": changelog, "files": [file]}]
    return json.dumps({"channels": [{"id": channel, "versions": versions}]}, indent=2)


def read_images(arguments):
    images = {key: path.read_bytes() for key in FILE_NAMES
              if (path := getattr(arguments, key, None))}
    if folder := arguments.resources:
        paths = sorted(path for path in folder.rglob("*") if path.is_file())
        images["updater_resources"] = tar(
            {path.relative_to(folder).as_posix(): path.read_bytes() for path in paths})
    return images


def parse_arguments():
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("output", type=pathlib.Path, help="the folder to write to")
    common.add_argument("--resources", type=pathlib.Path, metavar="FOLDER", help="files for /ext")
    for option, key in [("--stage", "updater_stage"), ("--firmware", "updater_dfu"),
                        ("--coprocessor", "updater_sil_fw"), ("--radio", "updater_sil_radio_fw")]:
        common.add_argument(option, dest=key, type=pathlib.Path, metavar="IMAGE")
    common.add_argument("--security-flags", type=lambda text: int(text, 0), default=0,
                        help="the co-processor's: signatures 1 and 2, encryption 4 and 8")

    parser = argparse.ArgumentParser(description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    recovery = commands.add_parser("recovery", parents=[common], help="an unpacked update")
    recovery.set_defaults(version="factory")
    release = commands.add_parser("release", parents=[common], help="update.tgz and directory.json")
    release.add_argument("--version", required=True)
    release.add_argument("--url", required=True, help="where the folder will be served")
    release.add_argument("--channel", default="release")
    release.add_argument("--changelog", default="")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    files = update_files(arguments.version, read_images(arguments),
                         security_flags=arguments.security_flags)
    if arguments.command == "release":
        packed = bundle(files)
        listing = directory(arguments.version, arguments.url.rstrip("/") + "/update.tgz", packed,
                            arguments.changelog, arguments.channel,
                            signed=bool(arguments.security_flags & 2))
        files = {"update.tgz": packed, "directory.json": listing.encode()}
    arguments.output.mkdir(parents=True, exist_ok=True)
    for name, content in files.items():
        (arguments.output / name).write_bytes(content)


if __name__ == "__main__":
    main()
