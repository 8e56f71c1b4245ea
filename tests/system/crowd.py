"""Crowds of TCP clients, and an owner who times the USB API while they press on the device.

While a crowd is about, the device runs at speed 0 and `run` moves its clock in small steps, so
that the time an answer takes is counted in virtual time, whatever the load on the host.
"""

import contextlib
import re
import socket

STEP_MS = 20
# The owner's script waits this long between two requests...
PAUSE_MS = 500
# ...expects each answer within this...
PROMPT_MS = 2000
# ...and gives up on one after this, to ask again.
GIVE_UP_MS = 15_000


def connect(port, host="127.0.0.1", receive_buffer=None):
    """A client whose sends never wait, and whose failures the crowd does not care about."""
    client = socket.socket()
    if receive_buffer:
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    client.settimeout(10)
    client.connect((host, port))
    client.setblocking(False)
    return client


def send(client, data):
    with contextlib.suppress(OSError):
        client.send(data)


def read_to_end(client):
    """What a blocking client receives until the other end closes."""
    received = b""
    while data := client.recv(4096):
        received += data
    return received


def close_all(clients):
    for client in clients:
        client.close()
    clients.clear()


class Owner:
    """Asks `GET /api/version` over USB, one request at a time as a person's script would, the
    first after `delay_ms`.

    `answers` holds, for each request, when it was sent, its status (0: the connection closed
    without one; None: no answer before the owner gave up) and the virtual ms it took.
    """

    def __init__(self, device, delay_ms=0, report=None, pause_ms=PAUSE_MS):
        self.device = device
        self._report = report or network_report
        self._pause_ms = pause_ms
        self.port = device.ports["http"]
        self.answers = []
        self.diagnosis = None
        self._client = None
        self._delay_ms = delay_ms
        self._next_at = None

    def __call__(self, now):
        if self._next_at is None:
            self._next_at = now + self._delay_ms
        if self._client is None:
            if now >= self._next_at:
                self._client, self._sent_at, self._received = connect(self.port), now, b""
                send(self._client, b"GET /api/version HTTP/1.1\r\nHost: device\r\n\r\n")
            return
        waited = now - self._sent_at
        status = self._status()
        if status is None and waited <= GIVE_UP_MS:
            if waited > PROMPT_MS and self.diagnosis is None:
                self.diagnosis = self._report(self.device)
            return
        self.answers.append((self._sent_at, status, waited))
        close_all([self._client])
        self._client, self._next_at = None, now + self._pause_ms

    def is_waiting(self):
        return self._client is not None

    def _status(self):
        try:
            while data := self._client.recv(4096):
                self._received += data
        except BlockingIOError:
            return self._parse()
        except ConnectionError:
            pass
        # The device has closed the connection.
        return self._parse() or 0

    def _parse(self):
        head, blank, body = self._received.partition(b"\r\n\r\n")
        length = re.search(rb"\r\nContent-Length: *(\d+)", head, re.IGNORECASE)
        if not blank or len(body) < (int(length[1]) if length else 0):
            return None
        return int(head.split()[1])


def check_answers(answers, diagnosis):
    """Every request was answered 200 in time; otherwise the figures and the diagnosis."""
    assert answers, "the owner's script has not run"
    late = [answer for answer in answers if answer[1] != 200 or answer[2] > PROMPT_MS]
    times = sorted(ms for _, _, ms in answers)
    statuses = sorted({str(status) for _, status, _ in answers})
    print(f"{len(answers)} USB requests, median {times[len(times) // 2]} ms, worst {times[-1]} ms")
    assert not late, (
        f"{len(late)} of {len(answers)} USB requests late or failed; statuses {statuses}, "
        f"median {times[len(times) // 2]} ms, worst {times[-1]} ms; first late (sent at, status, "
        f"ms): {late[:8]}\nat the first stall: {diagnosis}")


def run(device, actors, duration_ms):
    """Calls each actor with the virtual time at each step, for `duration_ms` of virtual time."""
    now = device.advance(0)
    end = now + duration_ms
    while now < end:
        for actor in actors:
            actor(now)
        now = device.advance(STEP_MS)
    return now


def finish(device, owner):
    """Lets the owner's last request end."""
    run(device, [lambda now: owner(now) if owner.is_waiting() else None], GIVE_UP_MS + STEP_MS)


@contextlib.contextmanager
def stepped(device):
    """Time moves only in `run`; afterwards it runs with the wall clock again."""
    device.shell("echo")  # The session for `network_report`, opened before any crowd.
    device.set(speed=0)
    try:
        yield
    finally:
        device.set(speed=1)


def network_report(device):
    """`describe_network`, with time running meanwhile."""
    device.set(speed=1)
    try:
        return describe_network(device)
    finally:
        device.set(speed=0)


def describe_network(device):
    """What the device's network looks like: its connections on ports 80 and 23 counted by link
    and state, the queue of port 80's listener, and the pools."""
    try:
        connections = device.shell("netstat")
        pools = device.shell("netstat -s")
    except (OSError, AssertionError) as error:
        return f"the USB shell did not answer: {error!r}"
    counts = {}
    pattern = r"^TCP +\d+ +\d+ +(\S+):(80|23) +\S+ +(\S+)"
    for local, port, state in re.findall(pattern, connections, re.M):
        link = "usb" if local.startswith("10.0.4.") else "any" if local == "*" else "wifi"
        counts[f"{port} {link} {state}"] = counts.get(f"{port} {link} {state}", 0) + 1
    listener = re.search(r"^TCP +(\d+) +\d+ +\*:80 ", connections, re.M)
    return (f"ports 80 and 23: {counts}; Recv-Q of port 80's listener: "
            f"{listener and listener[1]}\n"
            + "\n".join(line for line in pools.splitlines() if line.strip()))
