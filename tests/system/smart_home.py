"""A Matter controller, as a smart-home hub would be, and the device's `matter` sub-shell."""

import re

from shell_client import plain

PROMPT = b"matter>: "


class MatterShell:
    def __init__(self, device):
        self.session = device.open_shell()
        self.session.start("matter")
        self.greeting = plain(self.session.read_until(PROMPT))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.session.close()

    def run(self, line):
        """The sub-command's output, without the notifications that came before it."""
        self.session.send(line + "\r")
        self.session.read_until(line[-1].encode() + b"\r\n")
        return plain(self.session.read_until(PROMPT)).strip("\n")

    def notification(self):
        self.session.read_until(b"[matter]")
        return plain(self.session.read_until(PROMPT)).strip()

    def pairing_codes(self):
        """Opens the commissioning window; returns the manual code and the QR payload."""
        return re.findall(r"code.* : (\S+)", self.run("comm"))


class Controller:
    def __init__(self, device):
        self.device = device
        device.wait_until(lambda: self.state()["ready"])

    def state(self):
        return self.device.state()["matter"]

    def commission(self, code=None):
        """Without a code, it gets one from the shell first."""
        if code is None:
            with MatterShell(self.device) as shell:
                code = shell.pairing_codes()[0]
        self.device.panel("POST", "/matter/commission", code=code)
        return self

    def remove(self):
        self.device.panel("POST", "/matter/remove")

    def switch(self, on):
        self.device.panel("POST", "/matter/switch", on=on)

    def is_on(self):
        return self.state()["on"]
