"""The simulator as a program: its options, its state folder and its clock."""

import socket
import subprocess

import pytest

from device import FREE_PORTS, REAL_TIMEOUT, SIMULATOR, PanelError


def refusal(folder, *options):
    """The one line with which the simulator refuses to start."""
    defaults = dict(zip(FREE_PORTS[::2], FREE_PORTS[1::2])) | dict(zip(options[::2], options[1::2]))
    result = subprocess.run(
        [SIMULATOR, "--state", folder, *(word for pair in defaults.items() for word in pair)],
        capture_output=True, text=True, timeout=REAL_TIMEOUT)
    assert result.returncode == 1
    (line,) = result.stderr.splitlines()
    return line


def test_the_same_seed_and_inputs_give_the_same_console(make_device):
    def run():
        device = make_device(speed=0, seed=7)
        device.advance(8000)
        device.power_cut()
        device.advance(3000)
        return device.console_bytes(), device.state()

    assert run() == run()


def test_time_stands_still_at_speed_0_and_moves_exactly_as_told(make_device):
    device = make_device(speed=0)
    start = device.state()["time_ms"]
    assert device.advance(12_345) == start + 12_345
    assert device.state()["time_ms"] == start + 12_345


@pytest.mark.parametrize("method, path, parameters, error", [
    ("POST", "/advance", {"ms": "-1"}, "400"),
    ("POST", "/advance", {}, "400"),
    ("POST", "/set", {"speed": 5, "warp": 1}, "400.*warp"),
    ("GET", "/advance", {"ms": 1}, "405"),
    ("GET", "/nothing", {}, "404"),
])
def test_a_bad_panel_call_changes_nothing(make_device, method, path, parameters, error):
    device = make_device(speed=0, boot=False)
    before = device.state()
    with pytest.raises(PanelError, match=error):
        device.panel(method, path, **parameters)
    assert device.state() == before


@pytest.mark.parametrize("option, value", [("--speed", "fast"), ("--speed", "-1"), ("--seed", "x"),
                                           ("--http-port", "70000"), ("--colour", "red")])
def test_a_bad_option_is_refused(tmp_path, option, value):
    assert option in refusal(tmp_path / "state", option, value)
    assert not (tmp_path / "state").exists()


@pytest.mark.parametrize("option", FREE_PORTS[::2])
def test_a_port_in_use_is_refused(tmp_path, option):
    with socket.create_server(("127.0.0.1", 0)) as other:
        assert option in refusal(tmp_path / "state", option, str(other.getsockname()[1]))
    assert not (tmp_path / "state").exists()


def test_a_locked_or_damaged_state_folder_is_refused(device):
    assert "in use" in refusal(device.folder)
    assert device.stop() == 0

    console = device.console_bytes()
    (device.folder / "backup_sram.bin").write_bytes(b"short")
    assert "backup_sram.bin is damaged" in refusal(device.folder)
    assert device.console_bytes() == console
    assert (device.folder / "backup_sram.bin").read_bytes() == b"short"
