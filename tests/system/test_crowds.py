"""Crowds on Wi-Fi, and idle clients on USB, against the owner's USB API.

The owner asks `GET /api/version` over USB in a loop, one request at a time, and each answer must
come within 2 s of virtual time, while the crowd presses and after it has gone.
"""

import contextlib
import json
import pathlib
import sys
import time

import pytest

from crowd import Owner, check_answers, close_all, connect, finish, run, send, stepped
from namespace import run_in_namespace
from wifi import join_wifi

HOLD_MS = 500
AFTERWARDS_MS = 10_000


@pytest.fixture
def joined(device):
    device.shell("sysctl cli_wifi_enabled 1")
    return join_wifi(device)


class ConnectAndDrop:
    """One Wi-Fi client that opens `count` connections to port 80, closes them after `HOLD_MS`,
    and does it again, `rounds` times in all."""

    def __init__(self, port, count, rounds):
        self.port, self.count, self.rounds = port, count, rounds
        self.clients = []
        self._next_at = 0

    def __call__(self, now):
        if now < self._next_at:
            return
        close_all(self.clients)
        if self.rounds:
            self.rounds -= 1
            self.clients = [connect(self.port) for _ in range(self.count)]
        self._next_at = now + HOLD_MS


# Once, the owner asks while the crowd's handshakes reach the device.
@pytest.mark.parametrize("count, rounds, delay_ms", [(160, 50, 0), (200, 1, 100)],
                         ids=["again_and_again", "once"])
def test_wifi_clients_that_connect_and_drop_leave_usb_answering(joined, count, rounds, delay_ms):
    owner = Owner(joined, delay_ms)
    with stepped(joined):
        attacker = ConnectAndDrop(joined.ports["wifi_http"], count, rounds)
        run(joined, [attacker, owner], rounds * HOLD_MS)
        run(joined, [attacker, owner], AFTERWARDS_MS)
        finish(joined, owner)
    check_answers(owner.answers, owner.diagnosis)


class MixedCrowd:
    """Shells and idle HTTP clients on both links, and on Wi-Fi slow request heads and uploads."""

    IDLE = {"shell": 60, "wifi_shell": 60, "http": 100, "wifi_http": 100}

    def __init__(self, device, idle=IDLE, heads=40, uploads=20):
        ports = device.ports
        self.idle = [connect(ports[port]) for port, count in idle.items() for _ in range(count)]
        self.heads = [connect(ports["wifi_http"]) for _ in range(heads)]
        self.uploads = [connect(ports["wifi_http"]) for _ in range(uploads)]
        for client in self.heads:
            send(client, b"GET /api/version HTTP/1.1\r\nHost: device\r\nX-Padding: ")
        for number, client in enumerate(self.uploads):
            send(client, f"POST /api/storage/write?path=/ext/slow{number} HTTP/1.1\r\n"
                 "Host: device\r\nContent-Length: 1000000\r\n\r\n".encode())
        self._next_at = 0

    def __call__(self, now):
        if now >= self._next_at:
            for client in self.heads:
                send(client, b"x")
            for client in self.uploads:
                send(client, bytes(100))
            self._next_at = now + 1000

    def leave(self):
        for clients in (self.idle, self.heads, self.uploads):
            close_all(clients)


# The crowd, and as many slow uploads as Wi-Fi peers may hold connections, each of which
# the heap must be able to grow.
@pytest.mark.parametrize("kinds", [{}, {"idle": {}, "heads": 0, "uploads": 60}],
                         ids=["mixed", "uploads"])
def test_a_mixed_crowd_leaves_usb_answering(joined, kinds):
    # Open to the LAN, so that the uploads are taken and go on.
    joined.api("POST", "access", query={"mode": "enabled"})
    owner = Owner(joined)
    with stepped(joined):
        crowd = MixedCrowd(joined, **kinds)
        try:
            run(joined, [crowd, owner], 35_000)
        finally:
            crowd.leave()
        run(joined, [owner], AFTERWARDS_MS)
        finish(joined, owner)
    check_answers(owner.answers, owner.diagnosis)


# Pipelined requests for a page, and for a file too large for any buffer, read by nobody.
@pytest.mark.parametrize("path", ["/", "/api/storage/read?path=/ext/big"])
def test_wifi_clients_that_never_read_leave_usb_answering(joined, path):
    joined.write("/ext/big", bytes(2_000_000))
    joined.api("POST", "access", query={"mode": "enabled"})
    owner = Owner(joined)
    with stepped(joined):
        readers = [connect(joined.ports["wifi_http"], receive_buffer=4096) for _ in range(64)]
        for client in readers:
            send(client, f"GET {path} HTTP/1.1\r\nHost: device\r\n\r\n".encode() * 50)
        try:
            run(joined, [owner], 35_000)
        finally:
            close_all(readers)
        run(joined, [owner], AFTERWARDS_MS)
        finish(joined, owner)
    check_answers(owner.answers, owner.diagnosis)


def test_idle_usb_connections_make_room_for_a_new_request(joined):
    with contextlib.ExitStack() as stack:
        idle = [stack.enter_context(joined.open_api()) for _ in range(100)]
        statuses = [client.request("GET", "version", expect=None).status for client in idle]
        start = joined.advance(0)
        statuses.append(joined.api("GET", "version", expect=None).status)
        assert statuses == [200] * 101 and joined.advance(0) - start <= 2000
        # Room is made by closing those that have waited longest.
        closed = [number for number, client in enumerate(idle) if client.has_spoken()]
        assert closed == list(range(len(closed)))
        idle[-1].request("GET", "version")


def connect_and_drop_for(port, seconds):
    """As `ConnectAndDrop`, in real time."""
    clients = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        close_all(clients)
        clients = [connect(port) for _ in range(160)]
        time.sleep(HOLD_MS / 1000)
    close_all(clients)


# In real time, as the host's TCP retransmits: a SYN that the device loses is sent again only some
# seconds later. The loop leaves Wi-Fi connections whose peer has gone without a word; the owner's
# burst finds them, and then the pool full of its own connections, none of them closed yet.
def test_the_owners_burst_after_a_wifi_loop_leaves_a_new_request_prompt(joined):
    ports = joined.ports
    connect_and_drop_for(ports["wifi_http"], 40)
    time.sleep(5)
    burst = [connect(ports["shell"]) for _ in range(60)]
    burst += [connect(ports["http"]) for _ in range(100)]
    try:
        start = time.monotonic()
        status = joined.api("GET", "version", expect=None).status
        took = time.monotonic() - start
    finally:
        close_all(burst)
    print(f"the new request: {status} after {took:.3f} s")
    assert status == 200 and took <= 2


def test_a_syn_flood_from_wifi_leaves_usb_answering(tmp_path):
    program = pathlib.Path(__file__).with_name("syn_flood.py")
    output = run_in_namespace([sys.executable, "-B", program], tmp_path)
    result = json.loads(output.splitlines()[-1])
    assert result["syns"] > 0
    check_answers(result["answers"], result["diagnosis"])


def test_an_on_link_syn_flood_leaves_usb_answering_in_real_time(tmp_path):
    """Neighbours on the Wi-Fi subnet that never answer ARP must not cost the USB host its place in
    the device's ARP table: every packet for the host would wait for ARP again, and one lost on the
    way costs a retransmission, seconds later."""
    program = pathlib.Path(__file__).with_name("syn_flood.py")
    output = run_in_namespace([sys.executable, "-B", program, "--on-link"], tmp_path)
    result = json.loads(output.splitlines()[-1])
    print(f"{result['syns']} SYNs at {result['rate']:.0f}/s, {result['delivered']} frames "
          f"delivered, {result['neighbours_asked']} of {result['neighbours']} neighbours asked "
          f"for by ARP ({result['arp_requests']} requests)")
    assert result["rate"] > 900 and result["delivered"] >= result["syns"]
    # The device took SYNs from, and looked up, most of the neighbours: the flood is on the link.
    assert result["neighbours_asked"] >= result["neighbours"] // 2
    check_answers(result["answers"], result["diagnosis"])
