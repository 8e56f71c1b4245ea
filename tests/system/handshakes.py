"""Reads the device's initial sequence numbers, and the local ports of its own connections, off its
Wi-Fi link, over several boots of one state folder with given seeds.

Each boot's client connects to port 80 from the same ports, back to back, and reads each SYN-ACK
off the TAP interface. It then lets the device close a connection first and opens it again from the
same port, through the device's TIME-WAIT. Last, the device fetches a page from this namespace, and
its SYN tells the local port and the number that it chose.

It runs as root of a network namespace of its own, in which the Wi-Fi link is a TAP interface, and
prints the figures of each boot as the last line, in JSON.
"""

import errno
import json
import socket
import struct
import subprocess
import sys
import threading
import time

from device import Device
from syn_flood import (DEVICE_ADDRESS, HOST_ADDRESS, TAP, pin_device_address, running,
                       set_up_links)
from wifi import save_network

CLIENT_PORTS = [41001, 41002, 41003, 41004]
REOPENED_PORT = 41005
SERVER_PORT = 8000
REQUEST = b"GET /api/version HTTP/1.1\r\nHost: device\r\nConnection: close\r\n\r\n"
SYN, ACK = 0x02, 0x10


class Segments:
    """The TCP segments on the TAP, as (source, source port, destination port, flags, sequence)."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
        self.socket.bind((TAP, 0))
        self.socket.settimeout(10)

    def next(self, wanted):
        """The first segment from now on for which `wanted(segment)` holds."""
        while True:
            frame = self.socket.recv(2048)
            ip = frame[14:]
            if ip[9] != socket.IPPROTO_TCP:
                continue
            tcp = ip[(ip[0] & 0x0F) * 4:]
            source_port, port, sequence = struct.unpack("!HHI", tcp[:8])
            segment = (socket.inet_ntoa(ip[12:16]), source_port, port, tcp[13], sequence)
            if wanted(segment):
                return segment


def connect_from(source_port):
    # This end of a connection that the device closed first is free once its own FIN has been
    # acknowledged, which may take a retransmission.
    for _ in range(50):
        client = socket.socket()
        client.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        client.settimeout(10)
        client.bind((HOST_ADDRESS, source_port))
        try:
            client.connect((DEVICE_ADDRESS, 80))
            return client
        except OSError as error:
            client.close()
            if error.errno != errno.EADDRNOTAVAIL:
                raise
            time.sleep(0.1)
    raise AssertionError(f"port {source_port} stayed in use")


def syn_ack_number(segments, source_port, action):
    """The device's initial sequence number for a connection from `source_port`, which `action`
    then uses."""
    def is_syn_ack(segment):
        source, port, destination, flags, _ = segment
        return (source, port, destination) == (DEVICE_ADDRESS, 80, source_port) and \
            flags & (SYN | ACK) == SYN | ACK

    with connect_from(source_port) as client:
        number = segments.next(is_syn_ack)[4]
        action(client)
    return number


def reset(client):
    """Closes with a reset, so that neither end keeps the connection in TIME-WAIT."""
    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def ask_until_closed(client):
    """Asks a question after which the device closes first, and keeps the connection in TIME-WAIT."""
    client.sendall(REQUEST)
    while client.recv(4096):
        pass


def serve_once(listener):
    connection, _ = listener.accept()
    with connection:
        connection.recv(4096)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")


def own_connection(device, segments):
    """The local port and the initial sequence number of a connection that the device opens."""
    with socket.create_server((HOST_ADDRESS, SERVER_PORT)) as listener:
        server = threading.Thread(target=serve_once, args=(listener,), daemon=True)
        server.start()
        fetch = threading.Thread(
            target=device.shell, args=(f"fetch http://{HOST_ADDRESS}:{SERVER_PORT}/",), daemon=True)
        fetch.start()

        def is_syn(segment):
            source, _, port, flags, _ = segment
            return (source, port, flags & (SYN | ACK)) == (DEVICE_ADDRESS, SERVER_PORT, SYN)

        _, local_port, _, _, number = segments.next(is_syn)
        server.join(10)
        fetch.join(10)
    return local_port, number


def boot(folder, seed):
    segments = Segments()
    with running(Device(folder, "--wifi-tap", TAP, seed=seed).start()) as device:
        device.wait_for_log("Connection success")
        pin_device_address()
        numbers = [syn_ack_number(segments, port, reset) for port in CLIENT_PORTS]
        # The device's clock at about the same time, to take its part out of the numbers.
        clock_ms = device.advance(0)
        old = syn_ack_number(segments, REOPENED_PORT, ask_until_closed)
        in_time_wait = device.wait_until(lambda: any(
            f":{REOPENED_PORT} " in line and line.endswith("TIME-WAIT")
            for line in device.shell("netstat").splitlines()), timeout_ms=5000, step_ms=100)
        reopened = syn_ack_number(segments, REOPENED_PORT, reset)
        local_port, own_number = own_connection(device, segments)
    return {"seed": seed, "numbers": numbers, "clock_ms": clock_ms, "old": old,
            "in_time_wait": in_time_wait, "reopened": reopened, "local_port": local_port,
            "own_number": own_number}


def main():
    seeds = [int(word) for word in sys.argv[1:]]
    set_up_links()
    device = Device("state").start()
    save_network(device, management="static", ipv4={
        "address": DEVICE_ADDRESS, "mask": "255.255.255.0", "gateway": HOST_ADDRESS})
    assert device.stop() == 0, device.stderr()[-4000:]
    boots = []
    for number, seed in enumerate(seeds):
        # Each boot starts from the same state, so that the same seed meets the same start. The
        # card's image is sparse, and stays so.
        subprocess.run(["cp", "-r", "--sparse=always", "state", f"boot{number}"], check=True)
        boots.append(boot(f"boot{number}", seed))
    print(json.dumps(boots))


if __name__ == "__main__":
    main()
