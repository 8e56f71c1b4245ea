from state_stream import StatusSocket


def bench_state_stream(bench):
    device = bench.device()
    device.pass_welcome()
    device.advance(3000)

    before = device.free_heap()
    clients = [StatusSocket(device, enable=True, send="all") for _ in range(4)]
    snapshot = max(clients[0].take_all(), key=lambda state: len(state.updates))
    device.advance(3000)
    bench.row("A complete state snapshot", snapshot.ByteSize(), "bytes")
    bench.row("Heap for each WebSocket client", (before - device.free_heap()) / 4, "bytes", at_most=8192)
