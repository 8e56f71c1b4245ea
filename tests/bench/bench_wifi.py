import re

from servers import Authority, HttpServer
from wifi import join_wifi

# 11.25 Mbaud, ten bits a byte, and 965 bytes of a TCP stream in each 1024-byte frame.
LINK_KIB_PER_S = 11_250_000 / 10 * 965 / 1024 / 1024


def bench_download_over_wifi(bench):
    device = bench.device()
    authority = Authority(bench.folder)
    authority.install(device)
    join_wifi(device)
    for name, tls in [("HTTP", None), ("HTTPS", authority.server_context())]:
        with HttpServer({"/": bytes(2 << 20)}, tls) as server:
            output = device.shell(f"fetch -o /ext/download {server.url}")
        speed = float(re.findall(r"100% \[=+\] +([\d.]+) KiB/s", output)[-1])
        bench.row(f"{name} download to the card over Wi-Fi, in virtual time", speed, "KiB/s")
        bench.row("  of what the co-processor link can carry", speed / LINK_KIB_PER_S, at_least=0.7)
