#!/usr/bin/python3
"""Fetches the third-party libraries and tells CMake where they are.

Each third_party/<name>/source.json describes one library; third_party/README.md lists the keys.
Downloads and unpacked trees live in a cache outside the build folder, which any number of
checkouts may share. A tree is named after the hash of its description and its patches, so it never
changes once it exists. Nothing here needs root or touches the system's own packages.
"""

import argparse
import contextlib
import fcntl
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "build" / "dependencies.cmake"
SYSTEM_HEADERS = Path("/usr/include")
KEYRING = "usr/share/keyrings/debian-archive-keyring.gpg"


class FetchError(Exception):
    """A failure that the user can act on; shown without a traceback."""


def run(*command, cwd=None):
    """Runs a command and answers its output."""
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=False)
    except FileNotFoundError:
        raise FetchError(f"{command[0]} is not installed (see tools/packages.txt)") from None
    if done.returncode != 0:
        raise FetchError(f"{command[0]} failed:\n{(done.stdout + done.stderr).strip()[-2000:]}")
    return done.stdout


def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache"
    return Path(os.environ.get("KELMO_CACHE") or Path(base, "kelmo")).resolve()


@contextlib.contextmanager
def locked(cache):
    cache.mkdir(parents=True, exist_ok=True)
    with open(cache / "lock", "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


@contextlib.contextmanager
def assembling(target):
    """Yields an empty folder that becomes `target` only if the block succeeds."""
    target.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=target.parent, prefix=".partial-") as scratch:
        folder = Path(scratch, "tree")
        folder.mkdir()
        yield folder
        folder.rename(target)


def host_suite():
    release = Path("/etc/os-release").read_text(encoding="utf-8")
    match = re.search(r'^VERSION_CODENAME="?(\w+)', release, re.MULTILINE)
    if not match:
        raise FetchError("cannot tell which Debian release this is")
    return match[1]


def host_mirror():
    """The address from which this machine installs its own Debian packages."""
    wanted = [host_suite(), "main"]
    fields = "$(RELEASE) $(COMPONENT) $(REPO_URI)"
    targets = run("apt-get", "indextargets", "--no-release-info", "--format", fields)
    mirrors = [row[2] for row in map(str.split, targets.splitlines()) if row[:2] == wanted]
    if not mirrors:
        raise FetchError(f"apt has no Debian mirror for {' '.join(wanted)}")
    return next((mirror for mirror in mirrors if "debian" in mirror), mirrors[0])


class Archive:
    """Debian's archive, read through private apt state so that any suite can be used."""

    def __init__(self, cache):
        self.cache = cache
        self.keyring = Path("/", KEYRING)
        self.updated = set()

    def download(self, kind, package, suite, series):
        """Answers the folder holding the package's files; `kind` is "deb" or "deb-src"."""
        folder = self.cache / "downloads" / f"{kind}-{suite}-{package}-{series}"
        if not folder.exists():
            try:
                self._update(kind, suite)
            except FetchError:
                self._renew_keyring()
                self._update(kind, suite)
            with assembling(folder) as target:
                self._get(kind, suite, package, target)
                # Debian's file names are NAME_VERSION.dsc and NAME_VERSION_ARCHITECTURE.deb.
                check_version(package, package_file(target).stem.split("_")[1], series)
        return folder

    def _renew_keyring(self):
        # A fresh installation may predate the keys of the newer suites. Its own suite carries
        # them in an updated keyring package, which the installed keys vouch for.
        self._update("deb", host_suite())
        with tempfile.TemporaryDirectory() as scratch:
            self._get("deb", host_suite(), "debian-archive-keyring", scratch)
            run("dpkg-deb", "-x", package_file(Path(scratch)), scratch)
            self.keyring = Path(shutil.copy(Path(scratch, KEYRING), self.cache / "apt"))

    def _update(self, kind, suite):
        if (kind, suite) in self.updated:
            return
        state = self._state(kind, suite)
        (state / "lists" / "partial").mkdir(parents=True, exist_ok=True)
        (state / "sources.list").write_text(
            f"{kind} [signed-by={self.keyring}] {host_mirror()} {suite} main\n"
        )
        (state / "apt.conf").write_text(
            f'Dir::Etc::sourcelist "{state}/sources.list";\n'
            'Dir::Etc::sourceparts "-";\n'
            f'Dir::State::lists "{state}/lists";\n'
            'Dir::State::status "/dev/null";\n'
            f'Dir::Cache "{state}";\n'
            'Acquire::Languages "none";\n'
            'Acquire::Retries "3";\n'
            'APT::Update::Error-Mode "any";\n'
            # The system's hooks look after the system's own lists and archives.
            "#clear APT::Update::Post-Invoke;\n"
            "#clear APT::Update::Post-Invoke-Success;\n"
        )
        run("apt-get", "-c", state / "apt.conf", "update")
        self.updated.add((kind, suite))

    def _get(self, kind, suite, package, folder):
        action = ["download"] if kind == "deb" else ["source", "--download-only", "--only-source"]
        run("apt-get", "-c", self._state(kind, suite) / "apt.conf", *action, package, cwd=folder)

    def _state(self, kind, suite):
        return self.cache / "apt" / f"{kind}-{suite}"


def package_file(folder):
    return next(path for path in folder.iterdir() if path.suffix in (".deb", ".dsc"))


def check_version(package, version, series):
    upstream = re.sub(r"^\d+(:|%3a)", "", version)
    if not re.match(re.escape(series) + r"(?!\d)", upstream):
        raise FetchError(f"{package} is at version {version}, but the firmware needs {series}")


def unpack_source_package(source, tree, archive):
    files = archive.download("deb-src", source["package"], source["suite"], source["version"])
    tree.rmdir()
    # apt has already checked the files against the archive's signed index.
    run("dpkg-source", "--no-check", "--no-copy", "-x", package_file(files), tree)


def unpack_binary_package(source, tree, archive):
    files = archive.download("deb", source["package"], source["suite"], source["version"])
    contents = tree.with_name("contents")
    run("dpkg-deb", "-x", package_file(files), contents)
    for name in source["files"]:
        if not (contents / name).exists():
            raise FetchError(f"{source['package']} no longer holds {name}")
        (contents / name).rename(tree / Path(name).name)


def install_npm_packages(source, tree, _archive):
    (tree / "package.json").write_text(json.dumps({"dependencies": source["packages"]}))
    run("npm", "install", "--ignore-scripts", "--no-audit", "--no-fund", cwd=tree)


def link_installed_headers(source, tree, _archive):
    package = source["package"]
    for name in source["headers"]:
        if not (SYSTEM_HEADERS / name).exists():
            raise FetchError(f"{name} is missing: install the package {package}")
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        (tree / name).symlink_to(SYSTEM_HEADERS / name)
    check_version(package, run("dpkg-query", "-W", "-f=${Version}", package), source["version"])


KINDS = {
    "apt-source": unpack_source_package,
    "apt-binary": unpack_binary_package,
    "npm": install_npm_packages,
    "installed": link_installed_headers,
}


class Library:
    def __init__(self, description, cache):
        self.name = description.parent.name
        self.source = json.loads(description.read_text(encoding="utf-8"))
        self.patches = sorted(description.parent.glob("patches/*.patch"))
        digest = hashlib.sha256(json.dumps(self.source, sort_keys=True).encode())
        for patch in self.patches:
            digest.update(patch.read_bytes())
        self.tree = cache / "trees" / f"{self.name}-{digest.hexdigest()[:12]}"

    def fetch(self, archive):
        print(f"Fetching {self.name}", flush=True)
        with assembling(self.tree) as tree:
            KINDS[self.source["kind"]](self.source, tree, archive)
            for patch in self.patches:
                run("patch", "-p1", "--batch", "--forward", "--fuzz=0", "-i", patch, cwd=tree)


def write_if_changed(path, text):
    """Leaves an up-to-date file alone, since CMake configures again whenever it is touched."""
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        partial = path.with_suffix(f".{os.getpid()}")
        partial.write_text(text, encoding="utf-8")
        partial.replace(path)


def main():
    argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    cache = cache_folder()
    archive = Archive(cache)
    libraries = [Library(path, cache) for path in sorted(ROOT.glob("third_party/*/source.json"))]
    for library in libraries:
        if library.tree.exists():
            continue
        try:
            with locked(cache):
                if not library.tree.exists():
                    library.fetch(archive)
        except (FetchError, OSError) as error:
            sys.exit(f"Cannot fetch {library.name}: {error}")
    lines = [f'set({library.name.upper()}_DIR "{library.tree}")\n' for library in libraries]
    write_if_changed(OUTPUT, "# Written by tools/fetch_dependencies.py.\n" + "".join(lines))


if __name__ == "__main__":
    main()
