import time

from device import BUILD


def bench_queue_round_trip(bench):
    figures = bench.program("queue_round_trip")
    bench.row("Queue round trip between firmware threads", figures["firmware_ns"], "ns")
    bench.row("  faster than between host threads", figures["host_ns"] / figures["firmware_ns"],
              "times", at_least=5)


def bench_idle_hour(bench):
    device = bench.device("--firmware", BUILD / "bare_firmware.so")
    start = time.perf_counter()
    device.advance(3_600_000)
    bench.row("An idle hour of the bare runtime", time.perf_counter() - start, "s", at_most=0.1)


def bench_idle_heap(bench):
    device = bench.device().pass_welcome()
    device.advance(60_000)
    bench.row("Free heap with all services running", device.free_heap(), "bytes", at_least=1_000_000)
