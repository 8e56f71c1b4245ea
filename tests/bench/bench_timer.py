import os
import pathlib
import time


def cpu_seconds(device):
    fields = pathlib.Path(f"/proc/{device.process.pid}/stat").read_text().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def bench_timer_on_screen(bench):
    device = bench.device().pass_welcome()
    device.key("start")
    device.advance(5000)

    start = time.perf_counter()
    device.advance(300_000)
    bench.row("The whole device with the timer on screen", 300 / (time.perf_counter() - start),
              "times real time", at_least=50)

    before = cpu_seconds(device)
    time.sleep(5)
    bench.row("  at speed 1", (cpu_seconds(device) - before) / 5 * 100, "% of a core", at_most=5)


def bench_key_to_light(bench):
    device = bench.device(speed=0).pass_welcome()
    device.turn(1)
    device.key("ok")

    def latency(key):
        device.advance(5007)  # until the menu stands still, and out of step with the frames
        device.panel("POST", "/key", name=key, down=1)
        released_at = device.advance(50)
        before = device.front()
        device.panel("POST", "/key", name=key, down=0)
        device.wait_until(lambda: device.front() != before, step_ms=1)
        return device.state()["time_ms"] - released_at

    worst = max(latency(key) for key in ["ok", "back"] * 5)
    bench.row("From a key's release to the LEDs", worst, "virtual ms", at_most=50)


def bench_start_up(bench):
    start = time.perf_counter()
    device = bench.device(boot=False, speed="max")
    device.wait_until(lambda: device.front().getbbox())
    bench.row("From a new state folder to the first screen", time.perf_counter() - start, "s",
              at_most=0.5)
