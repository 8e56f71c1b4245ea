def bench_storage_speed(bench):
    figures = bench.program("storage_speed")
    for way in ("write", "read"):
        speed = figures[f"service_{way}"]
        bench.row(f"64 KiB {way}s through the storage service, on the host", speed, "MiB/s")
        bench.row("  of the speed of FatFs alone", speed / figures[f"bare_{way}"], at_least=0.25)
