"""Floods the device's port 80 on Wi-Fi with SYNs whose handshakes are never completed, and times
the USB API meanwhile and afterwards.

It runs as root of a network namespace of its own, in which the Wi-Fi link is a TAP interface,
and prints its figures as the last line, in JSON.
"""

import json
import random
import socket
import struct
import subprocess
import sys

from crowd import Owner, finish, run, stepped
from device import Device
from wifi import save_network

TAP = "wlan0"
HOST_ADDRESS, DEVICE_ADDRESS = "192.168.76.1", "192.168.76.33"
# The flood comes from beyond the device's router, which is this namespace. It forwards the
# device's SYN-ACKs into a black hole, so that no reset completes what the flood leaves half open.
SOURCES = "10.99.0.0/16"
FLOOD_MS, AFTERWARDS_MS = 20_000, 10_000
SYNS_PER_STEP = 10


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


def set_up_links():
    commands = ["link set lo up", f"tuntap add {TAP} mode tap",
                f"address add {HOST_ADDRESS}/24 dev {TAP}", f"link set {TAP} up",
                f"route add blackhole {SOURCES}"]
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


def main():
    set_up_links()
    device = Device("state").start()
    try:
        save_network(device, management="static", ipv4={
            "address": DEVICE_ADDRESS, "mask": "255.255.255.0", "gateway": HOST_ADDRESS})
        device.options += ["--wifi-tap", TAP]
        device.restart_simulator()
        device.wait_for_log("Connection success")
        pin_device_address()

        owner, flood = Owner(device), SynFlood()
        with stepped(device):
            run(device, [flood, owner], FLOOD_MS)
            run(device, [owner], AFTERWARDS_MS)
            finish(device, owner)
    except BaseException:
        print(device.console()[-4000:], device.stderr()[-4000:], sep="\n", file=sys.stderr)
        raise
    finally:
        status = device.stop()
    assert status == 0 and "[CRASH]" not in device.console(), device.stderr()[-4000:]
    print(json.dumps({"syns": flood.sent, "answers": owner.answers, "diagnosis": owner.diagnosis}))


if __name__ == "__main__":
    main()
