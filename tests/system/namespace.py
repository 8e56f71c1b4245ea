"""Runs a program as root of a new network namespace, in which it may make TAP interfaces."""

import subprocess

import pytest

UNSHARE = ["unshare", "--map-root-user", "--net"]


def run_in_namespace(command, folder):
    """Returns its output. It must succeed; where namespaces are forbidden the test is skipped."""
    probe = subprocess.run([*UNSHARE, "ip", "tuntap", "add", "mode", "tap"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip(f"no TAP interface in a network namespace: {probe.stderr.decode().strip()}")
    run = subprocess.run([*UNSHARE, *command], cwd=folder, capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout
