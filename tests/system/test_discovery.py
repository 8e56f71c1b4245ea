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


def test_a_real_client_finds_the_device_and_follows_a_rename(tmp_path):
    run_in_namespace([sys.executable, "-B", __file__], tmp_path)


def wait_for_service(host_address, expected):
    """Browses until a service matches (host name, addresses, port, TXT items)."""
    names, seen = set(), []
    client = zeroconf.Zeroconf([host_address], ip_version=zeroconf.IPVersion.V4Only)
    zeroconf.ServiceBrowser(client, SERVICE_TYPE, [lambda name, **_: names.add(name)])
    # The client runs in real time, so this cannot wait in virtual time.
    deadline = time.monotonic() + REAL_TIMEOUT / 4
    while expected not in seen:
        assert time.monotonic() < deadline, seen
        time.sleep(0.05)
        infos = [client.get_service_info(SERVICE_TYPE, name) for name in list(names)]
        seen = [(i.server, i.parsed_addresses(), i.port, i.properties) for i in infos if i]
    client.close()


def expect_on_both_links(host_name, device_name):
    for _, host_address, address in LINKS:
        items = {b"path": b"/", b"name": device_name.encode()}
        wait_for_service(host_address, (f"{host_name}.local.", [address], 80, items))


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
        expect_on_both_links("kelmostrip", "KELMO Strip")

        rename = urllib.request.Request("http://10.0.4.20/api/name",
                                        json.dumps({"name": "Desk #2"}).encode())
        urllib.request.build_opener(urllib.request.ProxyHandler({})).open(rename)
        expect_on_both_links("desk2", "Desk #2")
    finally:
        device.stop()


if __name__ == "__main__":
    main()
