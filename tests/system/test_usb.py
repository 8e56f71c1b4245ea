"""The USB network adapter, as the simulated host and a real one see it."""

import json
import re
import struct
import uuid

import pytest
from device import SIMULATOR
from namespace import run_in_namespace
from shell_client import ShellClosed


def configuration(kind, packet_size):
    bulk = struct.pack("<H", packet_size).hex()
    return (
        f"09{kind:02x}5e00020100 80fa  080b0002020d0000  0904000001020d0004"
        "0524001001  0524060001  0d240f05 00000000 ea05 0000 00  06241a000101  0705810340000a"
        f"09040100000a000100  09040101020a000100  07058202{bulk}00  07050202{bulk}00"
    ).replace(" ", "")


def test_the_host_reads_the_descriptors_of_an_ncm_adapter(device):
    info = dict(re.findall(r"(\w+) *: (.*)", device.shell("device_info")))
    host = device.state()["usb_host"]
    web_usb = uuid.UUID("3408b638-09a9-47a0-8bfd-a0768815b665").bytes_le.hex()
    microsoft = uuid.UUID("d8dd60df-4589-4cc7-9cd2-659d9e648a9f").bytes_le.hex()
    assert host == {
        "state": "configured",
        "manufacturer": "KELMO",
        "product": "KELMO Strip USB Ethernet",
        "serial": info["u5_hardware_uid"].lower(),
        "mac": info["u5_usb_mac"].replace(":", "").upper(),
        "device": "12011002ef02014009120100010101020301",
        "qualifier": "0a061002ef0201400100",
        "configuration": configuration(2, 512),
        "other_speed": configuration(7, 64),
        "bos": f"050f400003 18100500{web_usb}00010101 1c100500{microsoft}00000306b2000200"
        "07100200000000".replace(" ", ""),
        "webusb_url": (b"\x0c\x03\x00" + b"10.0.4.20").hex(),
        "microsoft_os": (
            bytes.fromhex("0a00000000000306b200 080001000000a800 080002000000a000 14000300")
            + b"WINNCM".ljust(16, b"\0")
            + bytes.fromhex("8400040007002a00")
            + "DeviceInterfaceGUIDs\0".encode("utf-16-le")
            + b"\x50\x00"
            + "{12345678-0D08-43FD-8B3E-127CA8AFFF9D}\0\0".encode("utf-16-le")
        ).hex(),
    }


@pytest.mark.parametrize(
    "switch, away, gone, back", [("usb", 0, "Unmounted", "Mounted"), ("usb_suspend", 1, "Suspended", "Resumed")]
)
def test_the_link_goes_down_and_comes_back(device, switch, away, gone, back):
    assert device.shell("echo before") == "before"
    device.set(**{switch: away})
    with pytest.raises(ShellClosed):
        device.open_shell()
    device.set(**{switch: 1 - away})
    assert device.shell("echo after") == "after"
    assert re.findall(r"\[UsbGlue\] \S*?(\w+ed)\b", device.console().replace("\x1b[0m", "")) == [
        "Mounted",
        gone,
        back,
    ]


@pytest.mark.parametrize(
    "address, device_end, host_end",
    [
        ("192.168.7.1", "192.168.7.1", "192.168.7.2"),
        ("192.168.7.256", "10.0.4.20", "10.0.4.21"),
        ("192.168.7", "10.0.4.20", "10.0.4.21"),
    ],
)
def test_the_address_is_a_setting(device, address, device_end, host_end):
    ip_config = {"address": address, "netmask": "255.255.255.0", "gateway": "0.0.0.0"}
    device.write(
        "/ext/apps_data/usb_srv/settings.json",
        json.dumps({"version": 1, "values": {"ip_config": ip_config}}),
    )
    device.power_cut()
    assert re.search(rf"{device_end}:23 +{host_end}:\d+ +ESTABLISHED", device.shell("netstat"))


REAL_HOST = r"""
set -e
ip link set lo up
ip tuntap add usb0 mode tap
ip link set usb0 up
"$1" --state state --panel-port 0 --usb-tap usb0 >/dev/null &
trap "kill $!; wait" EXIT
busybox udhcpc -i usb0 -f -q -n -t 60 -T 1 -s ./on_lease
busybox ping -c 1 -s 1472 -W 30 10.0.4.20
iperf -c 10.0.4.20 -n 4M -f k
"""

ON_LEASE = r"""#!/bin/sh
[ "$1" = bound ] || exit 0
echo "lease $ip/$mask for $lease s, domain $domain, router '$router', dns '$dns'"
ip address add "$ip/$mask" dev "$interface"
"""


def test_a_real_host_gets_a_lease_and_reaches_the_device(tmp_path):
    (tmp_path / "on_lease").write_text(ON_LEASE)
    (tmp_path / "on_lease").chmod(0o755)
    output = run_in_namespace(["sh", "-c", REAL_HOST, "sh", SIMULATOR], tmp_path)
    assert "lease 10.0.4.21/24 for 86400 s, domain usb, router '', dns ''" in output
    assert "1480 bytes from 10.0.4.20" in output
    assert re.search(r" 409\d KBytes", output), output
