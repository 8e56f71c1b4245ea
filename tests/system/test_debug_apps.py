"""The test apps and the storage benchmark."""

import re

import numpy as np
import pytest

from owner import Owner


@pytest.fixture
def owner(device):
    return Owner(device.pass_welcome())


def start(device, app):
    device.shell(f'loader open "{app}"')
    device.wait_for_app(app)


def test_the_input_test_counts_and_holds_on_to_the_switch(device, owner):
    start(device, "Input Test")
    owner.press("ok", "ok", "start")
    owner.turn(-3)
    device.switch("apps")
    owner.wait_for("OK: 2   Start: 1", "Encoder: -3", "Switch: InputKeyApps")
    owner.press("back")
    owner.wait_for("OK: 0   Start: 0", "Switch: --")
    device.key("back", hold_ms=400)
    device.wait_until(lambda: device.app() != "Input Test")
    device.switch("settings")
    device.wait_for_app("Settings menu")


@pytest.mark.parametrize("position, app", [
    ("off", "Software Power Off"),
    ("apps", "AppsMenu"),
    ("settings", "Settings menu"),
    ("kelmo", "Kelmo"),
])
def test_the_input_test_hands_over_to_the_app_of_the_switch_as_it_stands(device, owner, position,
                                                                          app):
    start(device, "Input Test")
    for moved in ("status", position):
        device.switch(moved)
        device.advance(500)
    device.key("back", hold_ms=400)
    device.wait_until(lambda: device.app() not in ("Input Test", None), step_ms=50)
    device.advance(2000)
    assert device.app() == app


def test_the_widget_animation_and_light_tests_follow_their_inputs(device, owner):
    start(device, "Gui Test")
    owner.press("ok")
    owner.turn(2)
    assert "Mode set: Hopping" in device.console()

    start(device, "AnimTest")
    assert device.front().getbbox() and "[E]" not in device.console().split("Starting AnimTest")[1]

    start(device, "LightSensorTest")
    device.set(lux=0)
    owner.wait_for("600nm: 0", "Lux mean: 1.00", "Light level: 0")


def test_the_front_display_test_draws_its_patterns_and_wakes_the_matrix(device, owner):
    def lit(channel):
        return np.asarray(device.front())[:, :, channel] > 0

    y, x = np.indices((16, 72))
    start(device, "FrontDisplayTest")
    assert (lit(0) == (x // 4 % 2 == y // 4 % 2)).all() and not lit(1).any()
    owner.turn(-1)
    for name, expected in [("Horizontal Lines", y % 2 == 0), ("Vertical Lines", x % 2 == 0),
                           ("Full Fill", x >= 0), ("Rectangulars", x // 12 % 2 == 0)]:
        owner.press("ok")
        assert owner.sees(name) and (lit(1) == expected).all()
    owner.press(*["start"] * 10)
    assert owner.sees("Chess")

    device.key("start", hold_ms=400)
    device.wait_until(lambda: not device.front().getbbox())
    device.switch("settings")
    device.wait_for_app("Settings menu")
    device.wait_until(lambda: device.front().getbbox())


def test_the_back_display_test_covers_the_whole_display(device, owner):
    _, x = np.indices((80, 160))
    start(device, "BackDisplayTest")
    owner.turn(-2)
    assert (np.asarray(device.back()) == 0xDD).all()
    owner.press("ok", "ok", "ok")
    assert (np.asarray(device.back()) == np.where(x < 20, 0, 255 - x // 10 * 17)).all()
    owner.press(*["ok"] * 10)
    assert (np.asarray(device.back()) == 0xDD).all()


def test_the_storage_benchmark(device):
    def totals(report):
        return [int(count) for count in re.findall(r"Total \w+: (\d+)", report)]

    before = totals(device.shell("storage_benchmark"))
    device.write("/ext/new/file", "x")
    report = device.shell("storage_benchmark")
    assert np.subtract(totals(report), before).tolist() == [2, 1]  # its own file has stayed

    rows = re.findall(r"(\w+) (\d+) bytes took ([\d.]+) ms, speed ([\d.]+) KiB/s", report)
    assert [row[:2] for row in rows] == [
        (verb, str(blocks * 512))
        for blocks in (1, 2, 5, 10, 50, 64, 128, 256) for verb in ("Write", "Read")]
    for _, size, ms, speed in rows:
        assert float(speed) == pytest.approx(int(size) / 1024 / float(ms) * 1000, rel=0.02)
    assert "mismatch" not in report


def test_the_storage_benchmark_on_a_card_that_fails_midway(device):
    device.pass_welcome().advance(3000)
    device.set(card_fault="crc", card_fault_after=10)
    report = device.shell("storage_benchmark")
    assert re.search(r"Storage error: .*\nTotal files: [1-9]", report)
    assert report.count("Failed to open file") == 16


def test_the_storage_benchmark_without_a_card(make_device):
    device = make_device("--card", "none")
    assert device.shell("storage_benchmark").strip() == "SD card is dead"
