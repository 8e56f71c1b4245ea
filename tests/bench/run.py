"""Runs the benchmarks and prints one table.

A benchmark is a function named `bench_*`, in a file `bench_*.py` of this folder. It takes a
`Bench` and reports rows. Figures that miss their goal are marked, and fail the run.
"""

import importlib
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path[1:1] = [str(HERE.parent / "system"), str(HERE.parents[1] / "tools")]

from device import BUILD, Device  # noqa: E402


class Bench:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.devices = []
        self.missed = False

    def device(self, *options, boot=True, **settings):
        """A factory-fresh device that is stopped when the benchmark ends."""
        self.devices.append(Device(self.folder / f"device{len(self.devices)}", *options, **settings))
        return self.devices[-1].start(boot)

    def program(self, name, *arguments):
        """Runs a `benchmark_program`, and returns the figures of its `name=value` lines."""
        output = subprocess.run([BUILD / "bench" / name, *map(str, arguments)], check=True,
                                stdout=subprocess.PIPE, text=True).stdout
        pairs = (line.split("=") for line in output.splitlines() if line.count("=") == 1)
        return {key: float(value) for key, value in pairs}

    def row(self, name, value, unit="", at_least=None, at_most=None):
        goal = ""
        if at_least is not None or at_most is not None:
            met = value >= at_least if at_least is not None else value <= at_most
            goal = f"at least {at_least}" if at_least is not None else f"at most {at_most}"
            goal += "" if met else "  MISSED"
            self.missed |= not met
        figure = f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"
        print(f"{name:<62}{figure:>10} {unit:<16}{goal}".rstrip(), flush=True)


def main(words):
    missed = False
    for path in sorted(HERE.glob("bench_*.py")):
        for name, benchmark in vars(importlib.import_module(path.stem)).items():
            wanted = not words or any(word in f"{path.stem}.{name}" for word in words)
            if not name.startswith("bench_") or not wanted:
                continue
            with tempfile.TemporaryDirectory() as folder:
                bench = Bench(folder)
                try:
                    benchmark(bench)
                finally:
                    for device in bench.devices:
                        device.stop()
            missed |= bench.missed
    return int(missed)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
