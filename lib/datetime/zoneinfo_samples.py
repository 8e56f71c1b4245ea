"""Prints "name|timestamp|offset in minutes|abbreviation" as Python's zoneinfo has them: for every
zone when 2026 begins, and on both sides of each change until the end of 2027."""
import datetime
import pathlib
import zoneinfo

START, END, DAY = 1767225600, 1830297600, 86400


def clock(zone, timestamp):
    local = datetime.datetime.fromtimestamp(timestamp, zone)
    return f"{int(local.utcoffset().total_seconds()) // 60}|{local.tzname()}"


def moments(zone):
    yield START
    for before in range(START, END, 4 * DAY):
        after = before + 4 * DAY
        if clock(zone, before) != clock(zone, after):
            while after - before > 1:
                middle = (before + after) // 2
                is_early = clock(zone, middle) == clock(zone, before)
                before, after = (middle, after) if is_early else (before, middle)
            yield from (before, after)


rows = pathlib.Path(zoneinfo.TZPATH[0], "zone.tab").read_text().splitlines()
for key in ["UTC"] + [row.split("\t")[2] for row in rows if not row.startswith("#")]:
    name, zone = key.split("/")[-1].replace("_", " "), zoneinfo.ZoneInfo(key)
    for timestamp in moments(zone):
        print(f"{name}|{timestamp}|{clock(zone, timestamp)}")
