"""Multicast DNS, as a real client sees it on both links, in a network namespace of its own."""

import json
import subprocess
import sys
import time
import urllib.request

import zeroconf

from device import REAL_TIMEOUT, Device
from namespace import run_in_namespace
from wifi import save_network

SERVICE_TYPE = "_http._tcp.local."
# The TAP interface, the host's address and the device's.
LINKS = [("usb0", "10.0.4.21", "10.0.4.20"), ("wlan0", "192.168.76.1", "192.168.76.33")]
NAMES = [("KELMO Strip", "kelmostrip.local."), ("Desk #2", "desk2.local."), ("Hall", "hall.local.")]


def test_a_real_client_finds_the_device_and_follows_a_rename(tmp_path):
    run_in_namespace([sys.executable, "-B", __file__], tmp_path)


class Browser:
    """A client on one link."""

    def __init__(self, host_address, device_address):
        self.client = zeroconf.Zeroconf([host_address], ip_version=zeroconf.IPVersion.V4Only)
        self._device_address = device_address
        self._names = set()
        zeroconf.ServiceBrowser(self.client, SERVICE_TYPE, [lambda name, **_: self._names.add(name)])

    def services(self):
        infos = [self.client.get_service_info(SERVICE_TYPE, name) for name in list(self._names)]
        return [(i.server, i.parsed_addresses(), i.port, i.properties) for i in infos if i]

    def wait_for(self, device_name, host_name):
        items = {b"path": b"/", b"name": device_name.encode()}
        # The client runs in real time, so this cannot wait in virtual time.
        deadline = time.monotonic() + REAL_TIMEOUT / 4
        while (seen := self.services()) != [(host_name, [self._device_address], 80, items)]:
            assert time.monotonic() < deadline, seen
            time.sleep(0.05)


def rename(name):
    request = urllib.request.Request("http://10.0.4.20/api/name", json.dumps({"name": name}).encode())
    urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request).close()


def main():
    commands = ["link set lo up"]
    for tap, address, _ in LINKS:
        commands += [f"tuntap add {tap} mode tap", f"address add {address}/24 dev {tap}",
                     f"link set {tap} up"]
    subprocess.run(["ip", "-batch", "-"], input="\n".join(commands), text=True, check=True)

    device = Device("state").start()
    try:
        save_network(device, management="static",
                     ipv4={"address": LINKS[1][2], "mask": "255.255.255.0"})
        device.options += ["--usb-tap", "usb0", "--wifi-tap", "wlan0"]
        device.restart_simulator()
        device.wait_for_log("Connection success")
        for (_, *addresses), old, new in zip(LINKS, NAMES, NAMES[1:]):
            browser = Browser(*addresses)
            browser.wait_for(*old)
            rename(new[0])
            browser.wait_for(*new)
            browser.client.close()
    finally:
        device.stop()


if __name__ == "__main__":
    main()
