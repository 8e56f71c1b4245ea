import random
import re
import time


def bench_http_rate(bench):
    bare = bench.program("http_rate")
    served = bench.program("http_rate", bench.device(speed="max").ports["http"])
    bench.row("GET /api/version, 16 keep-alive clients", served["rate"], "1/s")
    bench.row("  of the rate of bare Mongoose on host sockets", served["rate"] / bare["rate"],
              at_least=0.1)
    bench.row("  errors", served["errors"] + bare["errors"], at_most=0)


def bench_http_upload(bench):
    device = bench.device().pass_welcome()
    content = random.Random(1).randbytes(100_000_000)

    def heap(figure):
        return int(re.search(rf"{figure} heap size: (\d+)", device.shell("free"))[1])

    free = heap("Free")
    device.set(speed=20)
    start = time.monotonic()
    device.api("POST", "storage/write?path=/ext/big", content)
    bench.row("100 MB upload over USB, on the host", 100 / (time.monotonic() - start), "MB/s")
    # The low-water mark covers the whole run, so this is an upper bound.
    bench.row("  lowers the free heap by", (free - heap("Minimum")) / 1024, "KiB", at_most=255)
    damaged = device.api("GET", "storage/read?path=/ext/big").body != content
    bench.row("  damaged copies", int(damaged), at_most=0)
