"""The device's main job, from its keys, seen by its lights, its speaker and its card."""

import json

import pytest

from cloud import Broker, Cloud
from smart_home import Controller

DATA = "/ext/apps_data/kelmo_timer"
CARD_ID = "0123abcd-0000-4000-8000-000000000042"
WORK, REST, DARK = "#960000", "#0a9605", None
MINUTE = 60_000


@pytest.fixture
def device(device):
    return device.pass_welcome()


def lights(device):
    state = device.state()["lights"]
    return None if state["preset"] == "off" else state["color"]


def wait_for_lights(device, color, timeout_ms=5000):
    device.wait_until(lambda: lights(device) == color, timeout_ms, step_ms=100)


def makes_sound_within(device, ms):
    before = device.state()["sound"]["samples"]
    device.advance(ms)
    return device.state()["sound"]["samples"] > before


def saved(device):
    device.advance(300)
    return json.loads(device.read(f"{DATA}/state.json"))["values"]["snapshot"]


def keys(device, *steps):
    for step in steps:
        device.key(step) if isinstance(step, str) else device.turn(step)
        device.advance(50)


def run_out(device, minutes, color):
    """Lets an interval that has just begun count down, silent until its last seconds."""
    wait_for_lights(device, color)
    for ms in [MINUTE] * (minutes - 1) + [50_000]:
        device.advance(ms)
    assert not makes_sound_within(device, 5000)
    assert makes_sound_within(device, 4000)
    assert lights(device) == color
    wait_for_lights(device, DARK, 3000)


def leave_the_finish_screen(device):
    assert makes_sound_within(device, 6000)
    assert saved(device)["snapshot"]["type"] != "NOT_STARTED"
    keys(device, "start")
    assert saved(device)["snapshot"]["type"] == "NOT_STARTED"


def test_the_default_three_cycles_lead_to_the_finish_screen(device):
    device.set(speed=0)
    keys(device, "start")
    for minutes, color in [(20, WORK), (5, REST)] * 2:
        run_out(device, minutes, color)
        device.advance(5000)
        assert lights(device) == DARK
        keys(device, "start")
    run_out(device, 20, WORK)
    device.advance(2000)  # past the last second's own sound
    device.set(speed=1)
    leave_the_finish_screen(device)


def test_a_countdown_is_set_up_and_run(device):
    keys(device, 1, "ok", "ok", "ok", -1, "ok", 1, "ok", -3, "ok", "back", "back")
    device.set(speed=0)
    keys(device, "start")
    run_out(device, 5, WORK)
    device.set(speed=1)
    leave_the_finish_screen(device)
    assert "[E][Mqtt]" not in device.console()  # having no cloud is no error


def test_an_open_ended_status_is_dark_while_paused_and_can_become_a_countdown(device):
    device.switch("status")
    device.advance(1000)
    keys(device, "start")
    assert not makes_sound_within(device, 3 * MINUTE)
    assert (saved(device)["snapshot"]["type"], lights(device)) == ("INFINITE", WORK)

    for color in (DARK, WORK):
        keys(device, "start")
        device.advance(1000)
        assert (lights(device), bool(device.front().getbbox())) == (color, bool(color))

    device.set(speed=0)
    keys(device, 1)
    run_out(device, 5, WORK)


@pytest.mark.parametrize("position", ["kelmo", "off"])
def test_a_running_timer_survives_a_restart_and_a_power_cut(device, position):
    keys(device, "start", "start")
    started = saved(device)
    device.advance(MINUTE)

    with device.open_shell() as shell:
        shell.start("power reboot sw")
        device.wait_for_boot(2)
    device.advance(MINUTE)

    # Where the switch stands at start-up must not take the screen from the timer.
    device.set(speed=0)
    device.panel("POST", "/power-cut")
    device.switch(position)
    device.set(speed=1)
    device.advance(MINUTE)
    assert (device.app(), lights(device)) == ("Kelmo", WORK)

    keys(device, "start")
    paused = saved(device)
    passed = paused["snapshot_timestamp_ms"] - started["snapshot_timestamp_ms"]
    left = paused["snapshot"]["current_interval_time_left_ms"]
    assert passed > 3 * MINUTE and left == pytest.approx(20 * MINUTE - passed, abs=1100)

    device.power_cut()
    device.advance(MINUTE)
    keys(device, "start")
    assert saved(device)["snapshot"]["current_interval_time_left_ms"] == left


def test_the_smart_home_switch_follows_and_commands_the_timer(device):
    home = Controller(device).commission()
    device.switch("settings")
    device.wait_for_app("Settings menu")
    home.switch(True)
    wait_for_lights(device, WORK)

    for step, color, is_on in [
        (lambda: keys(device, "start"), DARK, False),
        (lambda: home.switch(True), WORK, True),
        (lambda: keys(device, "ok"), REST, False),
        (lambda: home.switch(True), WORK, True),
        (lambda: home.switch(False), DARK, False),
    ]:
        device.advance(1000)
        step()
        device.advance(1000)
        assert (lights(device), home.is_on()) == (color, is_on)
    assert device.app() == "Settings menu"


def test_profiles_and_the_timer_are_kept_in_step_with_the_cloud(device, tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        cloud.adopt(device)
        device.wait_for_app("Kelmo")
        keys(device, "start", "start")
        now = cloud.receive_json("kelmo/snapshot")["snapshot_timestamp_ms"]

        # Without a theme, which the file must make up for.
        profile = {"sort_order": 2, "title": "Tea", "id": CARD_ID, "profile_timestamp_ms": now - 5,
                   "timer_settings": {"type": "SIMPLE", "total_time_ms": 3 * MINUTE}}
        for change in ({}, {"title": "Stale", "profile_timestamp_ms": 7}):
            cloud.send("kelmo/profiles/custom", profile | change)
            assert cloud.receive_json("kelmo/profiles/custom").items() >= profile.items()

        # The sender's clock is ahead, so the stop that follows has the older timestamp.
        timer = {"type": "INFINITE", "card_id": CARD_ID, "is_paused": False}
        for lead in range(50_000, 50_020):
            cloud.send("kelmo/snapshot", {"snapshot": timer, "snapshot_timestamp_ms": now + lead})
        cloud.receive_json("kelmo/snapshot", lambda body: body["snapshot_timestamp_ms"] == now + lead)
        keys(device, "back")
        cloud.receive_json("kelmo/snapshot", lambda body: body["snapshot"]["type"] == "NOT_STARTED")

        device.advance(300)
        device.power_cut()
        device.wait_for_app("Kelmo")
        assert saved(device)["snapshot"]["type"] == "NOT_STARTED"
        stored = json.loads(device.read(f"{DATA}/settings_custom.json"))["values"]["profile"]
        assert (stored["metadata"]["title"], stored["timestamp_ms"]) == ("Tea", str(now - 5))
