"""A script that polls on a new connection each time, against the other link's clients.

Each connection that the device closes first waits in TIME-WAIT for two minutes, so the owner's
poller soon fills lwIP's pool of connections with them, and from then on every newcomer, of either
link, needs the place of one. Only real time shows what a refused SYN costs (the host sends it again
seconds later), so the device runs at speed 1.
"""

import http.client
import socket
import threading
import time

from crowd import read_to_end
from shell_client import PROMPT
from wifi import join_wifi

# Real seconds.
SECONDS = 75
BOUND = 2
TIMEOUT = BOUND + 1

CLOSE = b"GET /api/version HTTP/1.1\r\nHost: device\r\nConnection: close\r\n\r\n"


def ask_on_a_new_connection(port):
    with socket.create_connection(("127.0.0.1", port), TIMEOUT) as client:
        client.sendall(CLOSE)
        reply = read_to_end(client)
    assert reply.startswith(b"HTTP/1.1 200"), reply[:100]


def open_a_shell_and_leave(port):
    """Until the prompt; then `exit`, so that the device closes first."""
    with socket.create_connection(("127.0.0.1", port), TIMEOUT) as client:
        received = b""
        while PROMPT not in received:
            data = client.recv(4096)
            assert data, f"closed after {received!r}"
            received += data
        took = time.monotonic()
        client.sendall(b"exit\r\n")
        read_to_end(client)
    return took


class KeptConnection:
    """One connection for the whole run; it fails once the device has dropped it."""

    def __init__(self, port):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
        self.connection.connect()
        self.connection.auto_open = 0  # never a new connection behind our back

    def __call__(self):
        self.connection.request("GET", "/api/version")
        response = self.connection.getresponse()
        response.read()
        assert response.status == 200 and not response.will_close, response.status


class Schedule(threading.Thread):
    """Runs `action` every `period` s until `end`, or until it first fails if `once_failed_stop`.
    `times` holds, for each run, the seconds that it took (until the time that it returns, if any),
    or the error that ended it."""

    def __init__(self, period, action, end, once_failed_stop=False):
        super().__init__(daemon=True)
        self.period, self.action, self.end = period, action, end
        self.once_failed_stop = once_failed_stop
        self.times = []

    def run(self):
        start = time.monotonic()
        for n in range(int((self.end - start) / self.period)):
            time.sleep(max(0.0, start + n * self.period - time.monotonic()))
            began = time.monotonic()
            if began >= self.end:
                return
            try:
                self.times.append((self.action() or time.monotonic()) - began)
            except (OSError, AssertionError, http.client.HTTPException) as error:
                self.times.append(f"at {began - start:.1f} s: {error!r}")
                if self.once_failed_stop:
                    return

    def late(self):
        return [t for t in self.times if isinstance(t, str) or t > BOUND]

    def summary(self):
        answered = [t for t in self.times if not isinstance(t, str)]
        slowest = f"{max(answered):.3f} s" if answered else "-"
        return f"{len(self.times)} runs, slowest {slowest}, {len(self.late())} late or failed"


def test_the_owners_polling_over_usb_leaves_wifi_clients_answered_in_real_time(device):
    device.shell("sysctl cli_wifi_enabled 1")
    join_wifi(device)
    ports = device.ports
    kept = KeptConnection(ports["wifi_http"])
    end = time.monotonic() + SECONDS
    schedules = {
        "owner over USB": Schedule(0.25, lambda: ask_on_a_new_connection(ports["http"]), end),
        "Wi-Fi, a new connection": Schedule(1, lambda: ask_on_a_new_connection(ports["wifi_http"]),
                                            end),
        "Wi-Fi, a shell": Schedule(5, lambda: open_a_shell_and_leave(ports["wifi_shell"]), end),
        "Wi-Fi, one kept connection": Schedule(1, kept, end, once_failed_stop=True),
    }
    for schedule in schedules.values():
        schedule.start()
    for schedule in schedules.values():
        schedule.join()
    kept.connection.close()

    for name, schedule in schedules.items():
        print(f"{name}: {schedule.summary()}")
    late = {name: schedule.late()[:5] for name, schedule in schedules.items() if schedule.late()}
    assert not late, late
    assert len(schedules["Wi-Fi, one kept connection"].times) >= SECONDS - 2
