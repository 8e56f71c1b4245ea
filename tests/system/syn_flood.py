"""Floods the device on Wi-Fi with SYNs whose handshakes are never completed, and times the USB API
meanwhile and afterwards.

By default the flood comes from beyond the router, to port 80, and time is stepped. With
`--on-link` it comes from neighbours on the Wi-Fi subnet that never answer ARP, to ports 80 and 23,
at a rate of real time with the device at speed 1: what it does to the device's ARP table shows
only with the host's own retransmissions.

It runs as root of a network namespace of its own, in which the Wi-Fi link is a TAP interface,
and prints its figures as the last line, in JSON.
"""

import collections
import contextlib
import json
import random
import socket
import struct
import subprocess
import sys
import threading
import time

from crowd import GIVE_UP_MS, Owner, describe_network, finish, run, stepped
from device import Device
from wifi import save_network

TAP = "wlan0"
HOST_ADDRESS, DEVICE_ADDRESS = "192.168.76.1", "192.168.76.33"
# The flood comes from beyond the device's router, which is this namespace. It forwards the
# device's SYN-ACKs into a black hole, so that no reset completes what the flood leaves half open.
SOURCES = "10.99.0.0/16"
FLOOD_MS, AFTERWARDS_MS = 20_000, 10_000
SYNS_PER_STEP = 10
# On the link: addresses that nobody in the namespace holds, so that the device's ARP requests for
# them go unanswered.
NEIGHBOURS = [f"192.168.76.{100 + n}" for n in range(150)]
NEIGHBOUR_PORTS = (80, 23)
SYNS_PER_SECOND = 1000
ON_LINK_FLOOD_S, ON_LINK_AFTERWARDS_S = 25, 10
OWNER_PAUSE_MS = 250


def checksum(data):
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def syn(source, source_port, destination, port, sequence):
    """An IPv4 packet; the kernel fills in its identification and header checksum."""
    addresses = socket.inet_aton(source) + socket.inet_aton(destination)
    tcp = struct.pack("!HHIIBBHHH", source_port, port, sequence, 0, 5 << 4, 0x02, 64240, 0, 0)
    pseudo_header = addresses + struct.pack("!BBH", 0, socket.IPPROTO_TCP, len(tcp))
    tcp = tcp[:16] + struct.pack("!H", checksum(pseudo_header + tcp)) + tcp[18:]
    ip = struct.pack("!BBHHHBBH", 0x45, 0, 20 + len(tcp), 0, 0, 64, socket.IPPROTO_TCP, 0)
    return ip + addresses + tcp


class SynFlood:
    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
        self.random = random.Random(1)
        self.sent = 0

    def __call__(self, _now):
        for _ in range(SYNS_PER_STEP):
            source = f"10.99.{self.random.randrange(256)}.{self.random.randrange(1, 255)}"
            packet = syn(source, self.random.randrange(1024, 65536), DEVICE_ADDRESS, 80,
                         self.random.getrandbits(32))
            self.socket.sendto(packet, (DEVICE_ADDRESS, 0))
            self.sent += 1


class NeighbourFlood:
    """SYNs from each of the neighbours in turn, to one port and then the other, at a steady rate
    of real time."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
        self.random = random.Random(1)
        self.sent = 0
        self.started = self.stopped = None

    def __call__(self, now):
        self.started = self.started or now
        while self.sent < (now - self.started) * SYNS_PER_SECOND / 1000:
            round_, neighbour = divmod(self.sent, len(NEIGHBOURS))
            port = NEIGHBOUR_PORTS[round_ % len(NEIGHBOUR_PORTS)]
            packet = syn(NEIGHBOURS[neighbour], self.random.randrange(1024, 65536),
                         DEVICE_ADDRESS, port, self.random.getrandbits(32))
            self.socket.sendto(packet, (DEVICE_ADDRESS, 0))
            self.sent += 1
        self.stopped = now

    def rate(self):
        return self.sent * 1000 / (self.stopped - self.started)


class ArpRequests:
    """What the device asked by ARP, on the TAP: a neighbour of the flood that it asks for is one
    whose SYN it took and answered."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0806))
        self.socket.bind((TAP, 0))
        self.socket.setblocking(False)
        self.asked = collections.Counter()

    def __call__(self, _now):
        while True:
            try:
                frame = self.socket.recv(2048)
            except BlockingIOError:
                return
            is_request = frame[20:22] == b"\x00\x01"
            if is_request and socket.inet_ntoa(frame[28:32]) == DEVICE_ADDRESS:
                self.asked[socket.inet_ntoa(frame[38:42])] += 1


class LiveReport:
    """`describe_network` on a thread of its own, so that the flood goes on while the shell
    answers."""

    def __init__(self):
        self.text, self._thread = None, None

    def __call__(self, device):
        def describe():
            self.text = describe_network(device)
        self._thread = threading.Thread(target=describe, daemon=True)
        self._thread.start()
        return "(being taken)"

    def result(self):
        if self._thread:
            self._thread.join(30)
        return self.text


def run_in_real_time(actors, seconds, until=None):
    """Calls each actor with the time in ms every few ms, for `seconds`, or until `until()`."""
    end = time.monotonic() + seconds
    while (now := time.monotonic()) < end and not (until and until()):
        for actor in actors:
            actor(round(now * 1000))
        time.sleep(0.002)


def tap_packets(direction):
    """Of the namespace's own counters: "tx" went to the device."""
    for line in open("/proc/net/dev").read().splitlines():
        name, _, counts = line.partition(":")
        if name.strip() == TAP:
            return int(counts.split()[1 if direction == "rx" else 9])
    raise AssertionError(f"no {TAP} in /proc/net/dev")


def set_up_links(on_link=False):
    commands = ["link set lo up", f"tuntap add {TAP} mode tap",
                f"address add {HOST_ADDRESS}/24 dev {TAP}", f"link set {TAP} up",
                *([] if on_link else [f"route add blackhole {SOURCES}"])]
    subprocess.run(["ip", "-batch", "-"], input="\n".join(commands), text=True, check=True)
    with open("/proc/sys/net/ipv4/ip_forward", "w") as forwarding:
        forwarding.write("1")


def pin_device_address():
    """Learns the device's MAC once, so that the kernel need not ask while time stands still."""
    socket.create_connection((DEVICE_ADDRESS, 80), 30).close()
    for line in open("/proc/net/arp").read().splitlines()[1:]:
        address, _, _, mac, *_ = line.split()
        if address == DEVICE_ADDRESS:
            subprocess.run(["ip", "neigh", "replace", address, "lladdr", mac, "dev", TAP, "nud",
                            "permanent"], check=True)
            return
    raise AssertionError(f"{DEVICE_ADDRESS} did not answer on {TAP}")


def flood_beyond_the_router(device):
    owner, flood = Owner(device), SynFlood()
    with stepped(device):
        run(device, [flood, owner], FLOOD_MS)
        run(device, [owner], AFTERWARDS_MS)
        finish(device, owner)
    return {"syns": flood.sent, "answers": owner.answers, "diagnosis": owner.diagnosis}


def flood_on_link(device):
    device.shell("echo")  # The session for the report, opened before the flood.
    report = LiveReport()
    owner = Owner(device, report=report, pause_ms=OWNER_PAUSE_MS)
    flood, arp = NeighbourFlood(), ArpRequests()
    delivered = tap_packets("tx")
    run_in_real_time([flood, owner, arp], ON_LINK_FLOOD_S)
    delivered = tap_packets("tx") - delivered
    run_in_real_time([owner, arp], ON_LINK_AFTERWARDS_S)
    run_in_real_time([owner], GIVE_UP_MS / 1000 + 1, until=lambda: not owner.is_waiting())
    return {"syns": flood.sent, "rate": flood.rate(), "delivered": delivered,
            "neighbours": len(NEIGHBOURS),
            "neighbours_asked": len(set(arp.asked) & set(NEIGHBOURS)),
            "arp_requests": sum(arp.asked.values()), "answers": owner.answers,
            "diagnosis": owner.diagnosis and report.result()}


@contextlib.contextmanager
def running(device):
    """Stops the device at the end, which must find it whole; shows its output if anything failed."""
    try:
        yield device
    except BaseException:
        print(device.console()[-4000:], device.stderr()[-4000:], sep="\n", file=sys.stderr)
        raise
    finally:
        status = device.stop()
    assert status == 0 and "[CRASH]" not in device.console(), device.stderr()[-4000:]


def main():
    on_link = "--on-link" in sys.argv[1:]
    set_up_links(on_link)
    with running(Device("state").start()) as device:
        save_network(device, management="static", ipv4={
            "address": DEVICE_ADDRESS, "mask": "255.255.255.0", "gateway": HOST_ADDRESS})
        device.options += ["--wifi-tap", TAP]
        device.restart_simulator()
        device.wait_for_log("Connection success")
        pin_device_address()
        result = flood_on_link(device) if on_link else flood_beyond_the_router(device)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
