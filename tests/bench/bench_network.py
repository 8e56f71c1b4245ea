import pathlib
import random
import socket
import statistics
import threading
import time
from contextlib import ExitStack

from wifi import join_wifi


def seconds(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def bench_file_transfer(bench):
    device = bench.device(speed="max")
    data = random.randbytes(20_000_000)
    device.shell("echo")
    bench.row("A file to the card, through USB and the shell",
              20 / seconds(lambda: device.write("/ext/file", data)), "MB/s")
    bench.row("  and back", 20 / seconds(lambda: device.read("/ext/file")), "MB/s")


def bench_idle_link(bench):
    device = bench.device()

    def cpu_time():
        fields = pathlib.Path(f"/proc/{device.process.pid}/stat").read_text().split()
        return int(fields[13]) + int(fields[14])

    def idle_cost():
        start = cpu_time()
        device.advance(600_000)
        return cpu_time() - start

    # The welcome animates for its first quarter of an hour, which would weigh on the first figure.
    device.pass_welcome()
    device.shell("echo")
    connected = idle_cost()
    device.set(usb_suspend=1)
    bench.row("Idling with a shell session, against a suspended link", connected / idle_cost(),
              "times", at_most=1.5)


def bench_shell_session_heap(bench):
    device = bench.device().pass_welcome()
    device.shell("echo")
    before = device.free_heap()
    with ExitStack() as stack:
        for _ in range(8):
            stack.enter_context(device.open_shell())
        device.advance(1000)
        taken = (before - device.free_heap()) / 8
    # The shell lets a session in only while the heap has room for it besides what the API needs.
    bench.row("Heap for each idle shell session", taken, "bytes", at_most=32 * 1024)


def bench_new_connections(bench):
    """A client that polls on a new connection each time, as many scripts do. The host chooses the
    source ports and reuses them, some of them while the device, which closed first, still holds the
    old connection in TIME-WAIT. Beside it, a Wi-Fi client polls so too, more slowly: the owner's
    connections in TIME-WAIT soon fill the pool, and the Wi-Fi client's must take their places."""
    device = join_wifi(bench.device())
    request = b"GET /api/version HTTP/1.1\r\nHost: device\r\nConnection: close\r\n\r\n"
    rate, wifi_rate, minutes, patience = 4, 1, 5, 30
    # lwIP keeps a connection in TIME-WAIT for 2 min, but at this rate its pool of 128 connections
    # holds only those of about the last 30 s: a new connection takes the place of the oldest.
    time_wait = 30
    closed_at = {}  # by USB source port: when the device last closed a connection from it
    reuses = []  # the seconds since the port's last connection was closed
    answers = {"http": [], "wifi_http": []}
    lock = threading.Lock()

    def ask(link):
        start = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", device.ports[link]), patience) as client:
                source_port = client.getsockname()[1] if link == "http" else None
                with lock:
                    if source_port in closed_at:
                        reuses.append(start - closed_at[source_port])
                client.settimeout(max(0.001, start + patience - time.monotonic()))
                client.sendall(request)
                reply = b""
                while data := client.recv(4096):
                    reply += data
            end = time.monotonic()
            with lock:
                if source_port:
                    closed_at[source_port] = end
            answers[link].append(end - start if reply.startswith(b"HTTP/1.1 200") else None)
        except OSError:
            answers[link].append(None)

    askers = []
    start = time.monotonic()
    for n in range(rate * 60 * minutes):
        time.sleep(max(0, start + n / rate - time.monotonic()))
        links = ["http"] + (["wifi_http"] if n % (rate // wifi_rate) == 0 else [])
        for link in links:
            askers.append(threading.Thread(target=ask, args=(link,)))
            askers[-1].start()
    for asker in askers:
        asker.join()

    def answered(link):
        return sorted(seconds for seconds in answers[link] if seconds is not None)

    usb, wifi = answered("http"), answered("wifi_http")
    bench.row(f"GET /api/version on a new USB connection, {rate}/s for {minutes} min",
              len(answers["http"]), "requests")
    bench.row("  from a port that the device had closed earlier in the run", len(reuses))
    bench.row(f"    of them, less than {time_wait} s before", sum(gap < time_wait for gap in reuses))
    bench.row(f"  unanswered within {patience} s", len(answers["http"]) - len(usb), at_most=0)
    bench.row("  slower than 2 s", sum(seconds > 2 for seconds in usb))
    bench.row("  median answer", statistics.median(usb or [patience]) * 1000, "ms")
    bench.row("  slowest answer", usb[-1] if usb else patience, "s", at_most=2)
    bench.row(f"  beside it, on a new Wi-Fi connection, {wifi_rate}/s", len(answers["wifi_http"]),
              "requests")
    bench.row(f"    unanswered within {patience} s", len(answers["wifi_http"]) - len(wifi),
              at_most=0)
    bench.row("    slowest answer", wifi[-1] if wifi else patience, "s", at_most=2)
