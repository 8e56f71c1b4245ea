"""The whole device for a long time: a day's use, the tick's wrap, and power cuts."""

import collections
import contextlib
import random

from cloud import Broker, Cloud

MINUTE, HOUR = 60_000, 3_600_000

DRAWING = {"application_name": "soak", "priority": 100,
           "elements": [{"id": "t", "type": "text", "text": "Soak", "font": "bold", "timeout": 20}]}


def snapshot(device):
    return device.api("GET", "kelmo/snapshot").json


def stop_timer(device):
    stopped = snapshot(device)
    stopped["snapshot"]["type"] = "NOT_STARTED"
    stopped["snapshot_timestamp_ms"] += 1
    device.api("PUT", "kelmo/snapshot", stopped)
    device.advance(3000)


def start_timer(device):
    device.switch("kelmo")
    device.advance(2000)
    device.key("start")
    device.advance(5000)
    assert snapshot(device)["snapshot"]["type"] == "INTERVAL"


def wait_for_cloud(device):
    device.wait_until(lambda: device.api("GET", "account/status").json["status"] == "connected",
                      timeout_ms=5 * MINUTE, step_ms=500)


def live_an_hour(device, broker, chance):
    """Ends in the same state each time: online, in the settings menu, with no timer."""
    end = device.state()["time_ms"] + HOUR
    start_timer(device)
    for _ in range(30):
        chance.choice([lambda: device.key("start"), lambda: device.key("ok"),
                       lambda: device.turn(chance.choice([-1, 1]))])()
        device.api("GET", chance.choice(["status", "time", "wifi/status", "kelmo/profiles/kelmo"]))
        device.advance(chance.randrange(MINUTE))
    stop_timer(device)

    device.switch("settings")
    device.advance(2000)
    device.api("POST", "display/draw", DRAWING)
    device.set(access_point=0)
    device.advance(chance.randrange(MINUTE))  # After two, the co-processor gives up.
    device.set(access_point=1)
    wait_for_cloud(device)

    broker.kill()
    device.advance(chance.randrange(4 * MINUTE))
    broker.start()
    wait_for_cloud(device)
    device.advance(end - device.state()["time_ms"])


def crashes(device):
    return device.console().count("[CRASH]")


def bench_soak_day(bench):
    device = bench.device().pass_welcome()
    chance = random.Random(1)
    with Broker(bench.folder) as broker:
        with Cloud(broker) as cloud:
            cloud.adopt(device)
        heaps = []
        for _ in range(24):
            live_an_hour(device, broker, chance)
            heaps.append(device.free_heap())

    bench.row("24 hours of timers, keys, API calls and outages: crashes", crashes(device), at_most=0)
    bench.row("  least free heap at the end of an hour", min(heaps), "bytes", at_least=1_000_000)
    # Connections and buffers come and go, so the best of six hours stands for each end of the day.
    bench.row("  heap lost from the first six hours to the last six",
              max(heaps[:6]) - max(heaps[-6:]), "bytes", at_most=1024)


def bench_soak_tick_wrap(bench):
    device = bench.device("--first-tick", 2**32 - MINUTE).pass_welcome()
    start_timer(device)
    device.key("start")
    device.advance(1000)
    before = snapshot(device)["snapshot"]["current_interval_time_left_ms"]
    device.key("start")
    device.advance(2 * MINUTE)
    device.key("start")
    device.advance(1000)
    counted = before - snapshot(device)["snapshot"]["current_interval_time_left_ms"]

    bench.row("Two minutes across the 32-bit tick's wrap: crashes", crashes(device), at_most=0)
    bench.row("  error of the timer", abs(counted - 2 * MINUTE), "ms", at_most=1000)


Setting = collections.namedtuple("Setting", "path key write values")


def by_query(path, key, parameter, values, /, **more):
    return Setting(path, key, values=values,
                   write=lambda device, value: device.api("POST", path, query={parameter: value, **more}))


def write_profile_title(device, title):
    profile = device.api("GET", "kelmo/profiles/custom").json
    profile |= {"title": title, "profile_timestamp_ms": profile["profile_timestamp_ms"] + 1}
    device.api("PUT", "kelmo/profiles/custom", profile)


SETTINGS = [
    Setting("name", "name", lambda device, name: device.api("POST", "name", {"name": name}),
            ["Desk", "Studio", "Lab"]),
    Setting("kelmo/profiles/custom", "title", write_profile_title, ["Away", "Reading", "Calls"]),
    by_query("audio/volume", "volume", "volume", [15, 35, 85], silent=1),
    by_query("display/brightness", "value", "value", ["15", "35", "85"]),
    by_query("time/timezone", "name", "timezone", ["Tokyo", "Berlin", "Lima"]),
    by_query("access", "mode", "mode", ["enabled", "key"], key="1234"),
]


def read_settings(device):
    return [device.api("GET", setting.path).json[setting.key] for setting in SETTINGS]


def bench_soak_power_cuts(bench):
    device = bench.device().pass_welcome()
    chance = random.Random(1)
    old = defaults = read_settings(device)
    outcomes = collections.Counter()

    while outcomes["cuts"] < 200:
        new = [chance.choice([v for v in s.values if v != was]) for s, was in zip(SETTINGS, old)]
        resets, boots = device.state()["resets"], device.boots()
        device.set(card_fault_after=chance.randrange(30), card_fault="power_cut")
        with contextlib.suppress(OSError, AssertionError):  # The cut ends the connection.
            for setting, value in chance.sample(list(zip(SETTINGS, new)), len(new)):
                setting.write(device, value)
        device.advance(1000)
        device.set(card_fault="none")
        cut = device.state()["resets"] > resets
        device.wait_for_boot(boots + cut)
        device.advance(2000)

        found = read_settings(device)
        lost = [value not in kept for value, *kept in zip(found, old, new)]
        outcomes.update(cuts=cut, defaults=any(lost),
                        damaged=any(gone and value != default
                                    for gone, value, default in zip(lost, found, defaults)))
        old = found

    bench.row("200 power cuts while settings are written: crashes", crashes(device), at_most=0)
    bench.row("  left a value that was neither old, new nor the default", outcomes["damaged"],
              "cuts", at_most=0)
    bench.row("  sent a settings file back to its defaults", outcomes["defaults"], "cuts", at_most=0)
