"""A BLE central, as the companion app would be: HTTP through one UART, state through the other."""

import collections
import struct

ADDRESS = "C0:FF:EE:00:00:01"


class Central:
    def __init__(self, device):
        self.device = device
        self._inbox = collections.defaultdict(list)

    def status(self):
        return self.device.state()["ble"]["status"]

    def connect(self, address=ADDRESS):
        """Pairs too, if the device is not paired yet."""
        self.device.wait_until(lambda: self.status() in ("advertising", "connectable"))
        self.device.panel("POST", "/ble/connect", address=address)
        return self

    def disconnect(self):
        self.device.panel("POST", "/ble/disconnect")

    def read(self, name):
        return self.device.panel("GET", "/ble/read", name=name)

    def write(self, name, value):
        self.device.panel("POST", "/ble/write", value, name=name)

    def receive(self, name):
        """The values that were notified since the last call."""
        for each in self.device.panel("POST", "/ble/receive")["notifications"]:
            self._inbox[each["name"]].append(bytes.fromhex(each["value"]))
        return self._inbox.pop(name, [])

    def finish_session(self):
        """Waits for the end of a reply; returns the connection's number and the reply's values."""
        (number,) = self.device.wait_until(lambda: self.receive("uart_cnt"), 30_000, 100)
        return int.from_bytes(number, "little"), self.receive("uart_tx")

    def start_request(self, method, path, body=b""):
        head = f"{method} {path} HTTP/1.1\r\nConnection: close\r\nContent-Length: {len(body)}\r\n\r\n"
        self.write("uart_rx", head.encode() + body)

    def request(self, *request):
        """Returns the status and the body."""
        self.start_request(*request)
        head, _, body = b"".join(self.finish_session()[1]).partition(b"\r\n\r\n")
        return int(head.split()[1]), body

    def messages(self):
        """The state messages that have come whole since the last call."""
        messages, parts = [], []
        for packet in self.receive("hm10_tx"):
            number, count, size = struct.unpack_from("<3H", packet)
            # One that lacks its start is dropped.
            parts = parts[:number] + [packet] if len(parts) >= number else []
            if len(parts) == count:
                messages.append(b"".join(part[6:] for part in parts)[:size - 231 or None])
                parts = []
        self._inbox["hm10_tx"] = parts
        return messages


def connect_central(device):
    """Switches BLE on as its owner would, and pairs."""
    central = Central(device)
    device.wait_until(lambda: device.api("POST", "ble/enable", expect=None).status == 200)
    return central.connect()
