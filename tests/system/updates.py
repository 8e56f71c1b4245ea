"""Update bundles, and an update server for a device to trust."""

import json
import random
import sys

from device import ROOT
from servers import Authority, HttpServer
from wifi import join_wifi

sys.path.append(str(ROOT / "tools"))
import update_bundle  # noqa: E402

SETTINGS = "/ext/apps_data/updater/settings.json"
VERSION = "2.0.0"
STAGE = random.Random(1).randbytes(20_001)
# What a bundle installs.
NEW_FILE, NEW_CONTENT = "/ext/apps_assets/new/file.bin", random.Random(2).randbytes(300_000)


def make_files(stage=STAGE, **manifest):
    resources = update_bundle.tar({NEW_FILE.removeprefix("/ext/"): NEW_CONTENT})
    images = {"updater_stage": stage, "updater_resources": resources}
    return update_bundle.update_files(VERSION, images, **manifest)


def make_bundle(**manifest):
    return update_bundle.bundle(make_files(**manifest))


def update_status(device):
    return device.api("GET", "update/status").json


def when_allowed(device):
    """The battery's first reading comes a second after the start."""
    device.wait_until(lambda: update_status(device)["install"]["is_allowed"], step_ms=200)
    return device


class UpdateServer(HttpServer):
    """Offers VERSION over HTTPS, or HTTP without `folder`. Restarts the device, on Wi-Fi and with
    these updater settings."""

    def __init__(self, device, folder=None, **settings):
        authority = folder and Authority(folder)
        super().__init__(tls=authority and authority.server_context())
        self.device = device
        self.offer(make_bundle())
        if authority:
            authority.install(device)
        values = {"check_url": f"{self.url}/directory.json", **settings}
        device.write(SETTINGS, json.dumps({"version": 2, "values": values}))
        when_allowed(join_wifi(device))

    def offer(self, bundle, version=VERSION):
        self.routes["/update.tgz"] = bundle
        self.routes["/directory.json"] = update_bundle.directory(
            version, f"{self.url}/update.tgz", bundle, changelog="Brighter")

    def check(self):
        """Has the device check, and returns the outcome."""
        self.device.api("POST", "update/check")
        self.device.wait_until(lambda: update_status(self.device)["check"]["event"] == "stop")
        return update_status(self.device)["check"]
