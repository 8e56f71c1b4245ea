"""Wi-Fi on the whole device: the LAN, restarts and network time."""

import itertools
import json
import re
import socket
import struct
import threading

import pytest

from wifi import DEVICE_ADDRESS, SETTINGS, join_wifi, joins, restart_and_rejoin, save_network


def answers_over_wifi(device):
    try:
        with device.open_shell("wifi_shell") as shell:
            return shell.run("echo hello") == "hello"
    except ConnectionError:
        return False


def test_the_shell_is_reached_over_wifi_only_while_joined_and_allowed(device):
    assert not answers_over_wifi(device)
    join_wifi(device)
    assert not answers_over_wifi(device)
    assert "Rejected WiFi CLI from 192.168.76.1" in device.console()
    device.shell("sysctl cli_wifi_enabled 1")
    assert answers_over_wifi(device)

    device.set(access_point=0)
    assert not answers_over_wifi(device)
    device.set(access_point=1)
    device.wait_until(lambda: joins(device) == 2)
    assert answers_over_wifi(device)


def test_a_user_scans_joins_and_opens_the_api_to_the_lan(device):
    assert "KelmoLab" in [n["ssid"] for n in device.api("GET", "wifi/networks").json["networks"]]
    network = {"ssid": "KelmoLab", "security": "WPA2", "ip_config": {"ip_method": "dhcp"}}
    refusal = device.api("POST", "wifi/connect", {**network, "password": "mistyped"}, expect=None)
    assert refusal.error == (400, "Authentication failed")
    device.api("POST", "wifi/connect", {**network, "password": "kelmolab"})

    device.api("GET", "wifi/status", port="wifi_http", expect=403)
    device.api("POST", "access", query={"mode": "enabled"})
    status = device.api("GET", "wifi/status", port="wifi_http").json
    assert status["ip_config"]["address"] == DEVICE_ADDRESS


def test_the_longest_passphrase_is_saved_sealed_and_serves_after_a_restart(make_device):
    passphrase = "0123456789abcdef" * 4
    device = make_device("--wifi-name", "n" * 32, "--wifi-passphrase", passphrase)
    join_wifi(device, ssid="n" * 32, passphrase=passphrase)
    saved = device.read(SETTINGS)
    assert b"0123456789" not in saved and passphrase[:8].encode().hex().encode() not in saved
    restart_and_rejoin(device)
    assert passphrase not in device.console()


def test_a_wrong_passphrase_is_reported_and_not_tried_again(device):
    save_network(device, passphrase="something else")
    device.power_cut()
    device.advance(60_000)
    assert device.console().count("Request type: 2 failed with status: 7") == 1


def test_a_static_address_is_reached(device):
    device.shell("sysctl cli_wifi_enabled 1")
    address = {"address": "192.168.76.33", "mask": "255.255.255.0", "gateway": "192.168.76.1"}
    join_wifi(device, management="static", ipv4=address)
    assert "IPv4 address:\t192.168.76.33" in device.console()
    assert answers_over_wifi(device)


@pytest.mark.parametrize("coprocessor", ["ok", "silent"])
def test_a_restart_leaves_the_network_but_does_not_hang_on_it(device, coprocessor):
    join_wifi(device).set(wifi=coprocessor)
    boots = device.boots()
    with device.open_shell() as shell:
        shell.send("power reboot sw\r")
        device.wait_for_boot(boots + 1)
    assert "[WifiSrv] Disconnecting" in device.console()


def test_joining_sets_the_clock_from_a_time_server(device):
    new_year_2031 = 1_924_992_000 + 2_208_988_800

    def answer():
        request, client = server.recvfrom(48)
        stamp = struct.pack("!II", new_year_2031, 0)
        server.sendto(b"\x24\x01" + bytes(22) + request[40:] + stamp + stamp, client)

    with socket.socket(type=socket.SOCK_DGRAM) as server:
        server.bind(("127.0.0.1", 0))
        threading.Thread(target=answer, daemon=True).start()
        values = {"server_address": f"udp://time.test:{server.getsockname()[1]}", "timezone": "UTC"}
        device.write("/ext/apps_data/time/settings.json",
                     json.dumps({"version": 1, "values": values}))
        join_wifi(device)
        device.wait_for_log("RTC time adjusted", step_ms=2)
    assert device.shell("date").startswith("2031-01-01T00:0")


def tries(device):
    """The virtual times, in ms, at which the device set out to join a network."""
    return [int(ms) for ms in re.findall(r"^(\d+) \[I\]\[WifiSrv\] Connecting to", device.console(),
                                         re.MULTILINE)]


# The co-processor itself gets a network back that is away for less than two minutes. After that,
# the device goes on trying, at most a few minutes apart.
FEW_MINUTES_MS = 5 * 60_000


@pytest.mark.parametrize("outage_s, rejoined_within_ms", [
    (60, 5000),
    (180, FEW_MINUTES_MS),
    (3600, FEW_MINUTES_MS),
])
def test_the_saved_network_is_joined_again_after_an_outage(device, outage_s, rejoined_within_ms):
    join_wifi(device)
    device.set(access_point=0)
    device.advance(outage_s * 1000)
    device.set(access_point=1)
    device.wait_until(lambda: joins(device) == 2, timeout_ms=rejoined_within_ms, step_ms=1000)

    gaps = [later - earlier for earlier, later in itertools.pairwise(tries(device)[1:])]
    # A try itself takes a few milliseconds, so gaps at the longest interval differ by as much.
    assert all(later >= earlier - 10 for earlier, later in itertools.pairwise(gaps))
    assert all(gap <= FEW_MINUTES_MS for gap in gaps)
    if outage_s == 3600:
        assert gaps[-1] >= 4 * gaps[0]


def test_a_device_that_starts_while_the_router_is_away_joins_once_it_is_back(device):
    save_network(device)
    device.set(access_point=0)
    device.power_cut()
    device.advance(600_000)
    assert joins(device) == 0
    device.set(access_point=1)
    device.wait_until(lambda: joins(device) == 1, timeout_ms=FEW_MINUTES_MS, step_ms=1000)


def test_the_owner_who_disconnects_between_two_tries_ends_them(device):
    join_wifi(device)
    device.set(access_point=0)
    device.wait_until(lambda: len(tries(device)) == 2, timeout_ms=FEW_MINUTES_MS, step_ms=1000)
    device.advance(1000)
    # There is nothing to leave, so the request is refused, but the owner's wish stands.
    assert device.refusal("POST", "wifi/disconnect") == (400, "Already disconnected")
    device.set(access_point=1)
    before = len(tries(device))
    device.advance(30 * 60_000)
    assert len(tries(device)) == before
    assert device.api("GET", "wifi/status").json["state"] == "disconnected"
