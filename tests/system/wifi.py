"""Puts a device on the simulated Wi-Fi LAN."""

import json

SETTINGS = "/ext/apps_data/wifi/settings.json"

DEVICE_ADDRESS = "192.168.76.100"
# It leads to the host's loopback, as do "localhost" and every name under ".test".
ROUTER_ADDRESS = "192.168.76.1"


def save_network(device, ssid="KelmoLab", passphrase="kelmolab", security="wpa2", **ip_config):
    """Takes effect at the next start."""
    credentials = {"ssid": ssid, "passphrase": passphrase, "security": security}
    values = {"credentials": credentials, "ip_config": ip_config}
    device.write(SETTINGS, json.dumps({"version": 1, "values": values}))


def joins(device):
    return device.console().count("Connection success")


def restart_and_rejoin(device):
    before = joins(device)
    device.power_cut()
    device.wait_until(lambda: joins(device) > before, step_ms=100)


def join_wifi(device, **network):
    """Restarts the device, so write other files that are read at start before this."""
    save_network(device, **network)
    restart_and_rejoin(device)
    return device
