"""The shell over TCP: sessions, bulk transfers, and clients that misbehave."""

import hashlib
import random
import re
import socket
import struct
from contextlib import ExitStack

import pytest
from api_client import openapi
from shell_client import PROMPT, Shell, ShellClosed, plain
from wifi import join_wifi

OVERLOADED = "Network stack overloaded. Close some connections (HTTP, CLI) and try again later."


def sessions(device):
    return device.shell("top 0").count("CliSocketClient")


def reset_connection(shell):
    shell.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    shell.close()


def test_a_client_is_welcomed_and_can_leave(device):
    with device.open_shell() as shell:
        assert "Welcome to KELMO Strip U5 Command Line Interface!" in shell.welcome
        assert re.search(r"Firmware version: .* built on \d{4}-\d\d-\d\d\)", shell.welcome)
        assert {"free", "top", "storage", "exit"} <= set(shell.run("help").split())
        shell.start("exit")
        assert shell.read_to_end() == b""


def test_a_paste_sent_before_the_prompt_runs_whole_and_in_order(device):
    lines = [f"line {number} " + "x" * 40 for number in range(500)]
    with device.open_shell(wait_for_prompt=False) as shell:
        shell.send("".join(f"echo {line}\r" for line in lines) + "exit\r")
        output = plain(shell.read_to_end()).splitlines()
    assert [line for line in output if line.startswith("line")] == lines


def test_ten_megabytes_go_in_and_out_unchanged(make_device):
    device = make_device(speed="max")
    data = random.Random(1).randbytes(10_000_000)
    device.write("/ext/big.bin", data)
    assert device.shell("storage md5 /ext/big.bin") == hashlib.md5(data).hexdigest()
    assert device.read("/ext/big.bin") == data


def is_served(shell, number):
    """Whether the session got a working shell; one that did not was told of the overload."""
    try:
        shell.read_until(PROMPT)
    except ShellClosed as closed:
        assert OVERLOADED in plain(closed.received)
        return False
    assert shell.run(f"echo {number}") == str(number)
    return True


@pytest.mark.parametrize("count", [16, 110])
def test_each_of_a_crowd_is_served_or_told_of_the_overload(device, count):
    with ExitStack() as stack:
        crowd = [stack.enter_context(device.open_shell(wait_for_prompt=False)) for _ in range(count)]
        served = sum(is_served(shell, number) for number, shell in enumerate(crowd))
    # The heap has room for the smaller crowd only.
    assert served == count if count == 16 else 16 <= served < count
    # Their heap comes back as they leave.
    device.advance(1000)
    assert device.shell("echo back") == "back"


def test_idle_sessions_leave_the_api_the_heap_that_it_needs(device):
    routes = [path.replace("{slot}", "kelmo") for path, item in openapi()["paths"].items()
              if "get" in item]

    def answers():
        return {path: device.api("GET", path, expect=None).status for path in routes}

    device.pass_welcome()
    alone = answers()
    with ExitStack() as stack:
        crowd = [stack.enter_context(device.open_shell(wait_for_prompt=False)) for _ in range(60)]
        served = sum(is_served(shell, number) for number, shell in enumerate(crowd))
        device.advance(60_000)
        assert answers() == alone
        # The heaviest of the usual requests: a full drawing, and a file in and out.
        texts = [{"id": f"t{n}", "type": "text", "font": "bold", "text": "idle " * 20} for n in range(100)]
        device.api("POST", "display/draw",
                   {"application_name": "crowd", "priority": 95, "elements": texts})
        data = bytes(range(256)) * 400
        device.api("POST", "storage/write", data, query={"path": "/ext/crowd.bin"})
        assert device.api("GET", "storage/read", query={"path": "/ext/crowd.bin"}).body == data
    assert 0 < served < 60


def test_a_crowd_of_shells_over_wifi_leaves_the_owner_room_for_sessions(device):
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device)
    with ExitStack() as stack:
        crowd = [stack.enter_context(device.open_shell("wifi_shell", wait_for_prompt=False))
                 for _ in range(60)]
        served = sum(is_served(shell, number) for number, shell in enumerate(crowd))
        owners = [stack.enter_context(device.open_shell()) for _ in range(4)]
        assert [owner.run(f"echo {number}") for number, owner in enumerate(owners)] == list("0123")
    assert 0 < served < 60


def test_a_client_that_stops_reading_stalls_nobody(device):
    def send_queue():
        port = stalled.socket.getsockname()[1]
        return int(re.search(rf"(\d+) +\S+:23 +\S+:{port} ", device.shell("netstat"))[1])

    def is_stalled():
        before = send_queue()
        device.advance(500)
        return 0 < before == send_queue()

    with device.open_shell() as stalled:
        stalled.start("top 1")
        device.wait_until(is_stalled, timeout_ms=2000)
        # Keys typed into a full pipe, one a segment, must not use up the receive buffers either.
        stalled.send(b"k" * 8192)
        for _ in range(150):
            stalled.send(b"k")
            assert device.shell("echo alive") == "alive"
        with device.open_shell() as newcomer:
            assert newcomer.run("log_dump") == "Log successfully saved to /ext/log.txt."
    device.wait_until(lambda: sessions(device) == 1)


def test_clients_that_vanish_leave_nothing_behind(device):
    def vanish():
        for drop in (Shell.close, reset_connection):
            drop(device.open_shell(wait_for_prompt=False))
            for command in ("top", "log", "netstat -c", "storage write_chunk /ext/cut.bin 99999"):
                shell = device.open_shell()
                shell.start(command)
                drop(shell)
        device.wait_until(lambda: sessions(device) == 1)
        device.advance(2000)

    vanish()
    before = device.free_heap()
    for _ in range(3):
        vanish()
    assert device.free_heap() >= before - 256


def test_a_session_cut_off_with_the_cable_is_ended(device):
    with device.open_shell() as shell:
        device.set(usb=0)
        assert shell.read_to_end() == b""
    device.set(usb=1)
    device.advance(70_000)
    assert sessions(device) == 1
