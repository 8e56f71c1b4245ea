"""The example app, from its package to the display, and the "apps" routes."""

import io
import json
import subprocess

import pytest
from PIL import Image

from device import ROOT

APP = "app.kelmo.clock"
QUERY = {"app_id": APP}


@pytest.fixture
def device(device):
    """Has the example installed as the tutorial does it."""
    package = subprocess.check_output(["tar", "cz", "-C", ROOT / "examples", APP])
    staged = json.loads(subprocess.check_output(
        ["curl", "-sS", "--noproxy", "*", "--data-binary", "@-",
         f"http://127.0.0.1:{device.ports['http']}/api/apps/stage"], input=package))
    assert staged["staged"]["name"] == "Clock" and "installed" not in staged
    device.api("POST", "apps/install", b"", query={"install_key": staged["install_key"]})
    return device.pass_welcome()


def clock_width(device, channels):
    """Waits until the front display is lit, in its middle, in just these of red, green and blue."""
    device.wait_until(lambda: [bool(band.getbbox()) for band in device.front().split()] == channels,
                      step_ms=100)
    device.advance(500)  # A new app is uncovered gradually.
    left, _, right, _ = device.front().getbbox()
    assert abs(left - (72 - right)) <= 4
    return right - left


def runs(device):
    return device.console().count("Running script")


def test_the_clock_from_the_menu_across_a_restart(device):
    device.switch("apps")
    device.wait_for_app("AppsMenu")
    for _ in range(2):
        device.key("ok")
        device.advance(300)
    device.wait_for_app("JsAppLauncher")
    start_screen = device.front()
    device.key("ok")
    device.wait_until(lambda: runs(device) == 1)
    device.advance(1000)
    device.turn(1)
    with_seconds = clock_width(device, [True, False, False])

    device.key("back", hold_ms=400)
    device.wait_until(lambda: device.front() == start_screen)
    for step in (1, "ok", "ok", -1, "ok", "back"):  # Setup: seconds off.
        device.key(step) if isinstance(step, str) else device.turn(step)
        device.advance(200)
    assert device.api("GET", "apps/settings", query=QUERY).json["values"] == {"seconds": False}

    device.power_cut()
    device.wait_until(lambda: runs(device) == 2, step_ms=100)
    assert clock_width(device, [True, False, False]) < with_seconds * 0.75

    # Leaving it with Back makes the menu forget it.
    device.key("back", hold_ms=400)
    device.wait_until(lambda: device.front() == start_screen)
    device.key("back")
    device.wait_for_app("AppsMenu")
    device.advance(2000)
    assert device.app() == "AppsMenu"


def test_the_routes(device):
    assert [app["id"] for app in device.api("GET", "apps/list").json["apps"]] == [APP]
    assert device.api("POST", "apps/stage", b"junk", expect=400).json["error_code"] == "unpack_error"
    device.api("POST", "apps/install", b"", query={"install_key": 1}, expect=400)
    device.api("POST", "apps/launch", b"", query={"app_id": "absent"}, expect=404)
    device.api("POST", "apps/quit", b"", expect=409)

    def seconds():
        return device.api("GET", "apps/settings", query=QUERY).json["values"]["seconds"]

    for value, status in ((False, 200), ("no", 400)):
        document = {"version": 1, "values": {"seconds": value}}
        device.api("PUT", "apps/settings", document, query=QUERY, expect=status)
        assert seconds() is False
    device.api("DELETE", "apps/settings", query=QUERY)
    assert seconds() is True

    # A script gets the settings only of the app that is running.
    device.api("GET", "apps/settings", query=QUERY, headers={"X-kelmostrip-fetch": "js"}, expect=403)

    for count, (method, route) in enumerate((("POST", "apps/quit"), ("DELETE", "apps")), 1):
        device.api("POST", "apps/launch", b"", query=QUERY)
        device.wait_until(lambda: runs(device) == count)
        device.api(method, route, b"", query=QUERY)
        device.wait_until(lambda: device.state()["script_ram"] == 0)
    assert device.api("GET", "apps/list").json == {"apps": []}
    device.api("DELETE", "apps", query=QUERY, expect=404)


def test_no_app_is_started_over_a_running_timer(device):
    for _ in range(2):
        device.key("start")
        device.advance(1000)
    assert device.refusal("POST", "apps/launch", b"", query=QUERY) == (
        409, "not started due to low priority")
    assert runs(device) == 0


def test_the_menu_shows_an_icon_only_if_it_is_a_small_picture(device):
    def red_square(size):
        file = io.BytesIO()
        Image.new("RGB", (size, size), "red").save(file, "PNG")
        return file.getvalue()

    def lit(picture):
        return [any(pixel) for pixel in picture.getdata()]

    def look_at_the_list():
        device.key("ok")
        device.advance(2000)
        picture = device.front()
        device.key("back")
        device.advance(300)
        return picture

    device.switch("apps")
    device.wait_for_app("AppsMenu")
    device.advance(1000)
    default = look_at_the_list()
    for icon, red_pixels in ((red_square(8), 64), (red_square(300), 0), (b"junk", 0)):
        device.write(f"/ext/user_assets/{APP}/appmeta/icon_front_8x8.png", icon)
        picture = look_at_the_list()
        assert sum(red > 0 == green for red, green, _ in picture.getdata()) == red_pixels
        assert red_pixels or lit(picture) == lit(default)


def test_the_menu_resumes_the_clock_of_its_first_version(device):
    old = {"version": 1, "values": {"active_application": "clock"}}
    device.write("/ext/apps_data/apps_menu/settings.json", json.dumps(old))
    device.switch("apps")
    device.wait_for_log(f"Running script: /ext/user_assets/{APP}/scripts/main.js")
