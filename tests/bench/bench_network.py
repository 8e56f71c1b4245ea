import pathlib
import random
import time
from contextlib import ExitStack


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
