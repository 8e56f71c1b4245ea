"""The programs of tools/, as a developer meets them."""

import os
import re
import subprocess
import sys

import pytest

from device import BUILD, ROOT

TOOLS = ROOT / "tools"


def programs():
    """Scripts, and the programs that the build makes from the folders with a CMakeLists.txt."""
    for path in sorted(TOOLS.iterdir()):
        if path.name.endswith("_test.py"):
            continue
        if path.suffix == ".py":
            yield pytest.param([sys.executable, path], id=path.name)
        elif path.is_file() and os.access(path, os.X_OK):
            yield pytest.param([path], id=path.name)
        elif (path / "CMakeLists.txt").exists():
            for name in re.findall(r"add_executable\((\S+)", (path / "CMakeLists.txt").read_text()):
                yield pytest.param([BUILD / name], id=name)


def checkout():
    """Size and time of each file that a tool might write."""
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True, check=True)
    files = [ROOT / name for name in listed.stdout.decode().split("\0") if name]
    return {path: (path.stat().st_size, path.stat().st_mtime_ns)
            for path in [*files, ROOT / "build" / "dependencies.cmake"] if path.exists()}


@pytest.mark.parametrize("command", programs())
@pytest.mark.parametrize("flag", ["--help", "-h"])
def test_every_tool_explains_itself_and_does_nothing_else(command, flag, tmp_path):
    before = checkout()
    done = subprocess.run([*command, flag], cwd=tmp_path, capture_output=True, text=True,
                          timeout=60, check=False)
    assert (done.returncode, done.stderr) == (0, "")
    assert "usage: " in done.stdout.lower()
    assert checkout() == before and not any(tmp_path.iterdir())
