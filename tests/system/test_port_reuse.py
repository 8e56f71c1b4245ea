"""A client that reuses its source port reaches the device at once.

Every host gives a new connection a port of one that it has closed. When the device closed first it
still keeps that one in TIME-WAIT. When the client closed first, the computer has kept it, and the
simulated one must not take the device's answer to the new connection for the old one's. Only real
time shows either: the host's TCP (libslirp inside the simulator) would retransmit its handshake, or
the device its answer, seconds later. So the device runs at speed 1.
"""

import re
import socket
import time

import pytest

from crowd import read_to_end
from shell_client import PROMPT
from wifi import join_wifi

# Real seconds.
PAUSE = 1
BOUND = 2
QUICK_BOUND = 1
AGAIN = 5
TIMEOUT = 10

REQUEST = b"GET /api/version HTTP/1.1\r\nHost: device\r\nConnection: close\r\n\r\n"


def connect_from(source_port, port, timeout=TIMEOUT):
    client = socket.socket()
    client.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    client.settimeout(timeout)
    client.bind(("127.0.0.1", source_port))
    client.connect(("127.0.0.1", port))
    return client


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def read_until(client, marker):
    received = b""
    while marker not in received:
        data = client.recv(4096)
        assert data, f"closed after {received!r}"
        received += data
    return received


def ask_version(client):
    client.sendall(REQUEST)
    assert read_to_end(client).startswith(b"HTTP/1.1 200")


def ask_version_and_keep(client):
    client.sendall(REQUEST.replace(b"close", b"keep-alive"))
    head = read_until(client, b"\r\n\r\n")
    assert head.startswith(b"HTTP/1.1 200")
    length = int(re.search(rb"\r\nContent-Length: *(\d+)", head, re.IGNORECASE)[1])
    body = head.partition(b"\r\n\r\n")[2]
    while len(body) < length:
        data = client.recv(4096)
        assert data, f"closed after {body!r}"
        body += data


def greet(client):
    read_until(client, PROMPT)


def leave_shell(client):
    greet(client)
    client.sendall(b"exit\r\n")
    read_to_end(client)


def answer_time(source_port, port, answer, bound=BOUND):
    """Real seconds until the device has answered a new connection, or None if it did not."""
    start = time.monotonic()
    try:
        with connect_from(source_port, port, bound + 1) as client:
            answer(client)
    except TimeoutError:
        return None
    return time.monotonic() - start


def holds_in_time_wait(device, source_port):
    lines = device.shell("netstat").splitlines()
    return any(f":{source_port} " in line and line.endswith("TIME-WAIT") for line in lines)


# The device closes each first connection: after a reply that says close, and after `exit`.
CASES = {"http": (ask_version, ask_version), "shell": (leave_shell, greet)}


def test_a_new_connection_from_a_port_that_the_device_closed_is_answered_at_once(device):
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device)
    answers = {}
    for link in ["", "wifi_"]:
        for service, (first, again) in CASES.items():
            port = device.ports[link + service]
            source_port = free_port()
            with connect_from(source_port, port) as client:
                first(client)
            time.sleep(PAUSE)
            assert holds_in_time_wait(device, source_port), (link, service)
            answers[link + service] = answer_time(source_port, port, again)
    late = [case for case, seconds in answers.items() if seconds is None or seconds > BOUND]
    assert not late, answers


@pytest.mark.parametrize("link", ["", "wifi_"], ids=["usb", "wifi"])
def test_a_client_that_closed_first_is_answered_at_once_from_the_same_port(device, link):
    if link:
        device.shell("sysctl cli_wifi_enabled 1")
        join_wifi(device)
    answers = {}
    # As a browser or curl, the client closes once it has its answer.
    for service, answer in {"http": ask_version_and_keep, "shell": greet}.items():
        port = device.ports[link + service]
        source_port = free_port()
        with connect_from(source_port, port) as client:
            answer(client)
        answers[service] = []
        for _ in range(AGAIN):
            time.sleep(PAUSE)
            answers[service].append(answer_time(source_port, port, answer, QUICK_BOUND))
    late = {service: seconds for service, seconds in answers.items()
            if any(second is None or second > QUICK_BOUND for second in seconds)}
    assert not late, answers


# More than the host's sequence clock advances in a second, so the client's new SYN lies before
# the old connection's end and meets the old connection's ACK, which the client answers with a
# reset. Its SYN comes again when its first retransmission is due, after 1 s, as a real host's.
UPLOAD = 400_000
UPLOAD_BOUND = 5


def upload(client):
    client.sendall(b"POST /api/storage/write?path=/ext/upload HTTP/1.1\r\nHost: device\r\n"
                   b"Connection: close\r\nContent-Length: %d\r\n\r\n" % UPLOAD + bytes(UPLOAD))
    assert read_to_end(client).startswith(b"HTTP/1.1 200")


def test_the_port_of_a_large_upload_is_answered_again_at_once(device):
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device)
    device.api("POST", "access", query={"mode": "enabled"})
    answers = {}
    for link in ["http", "wifi_http"]:
        port = device.ports[link]
        source_port = free_port()
        with connect_from(source_port, port) as client:
            upload(client)
        time.sleep(PAUSE)
        assert holds_in_time_wait(device, source_port), link
        answers[link] = answer_time(source_port, port, ask_version, UPLOAD_BOUND)
    print(f"answered again after (s): {answers}")
    late = [link for link, seconds in answers.items() if seconds is None or seconds > UPLOAD_BOUND]
    assert not late, answers
