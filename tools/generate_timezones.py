#!/usr/bin/python3
"""Writes the firmware's time-zone table from tzdata.

Each zone of zone.tab gets the yearly rule at the end of its compiled file (RFC 8536). Where tzdata
foresees changes that this rule does not give, such as Morocco's for Ramadan, they are listed too.
"""
import argparse
import calendar
import os.path
import pathlib
import re
import struct
import sys
from typing import NamedTuple

FIRST_YEAR = 2026  # a clock that was never set starts here
LAST_YEAR = 2045
MAX_NAME = 17
MAX_ABBREVIATION = 7

NAME = r"(?:<([^>]+)>|([A-Za-z]+))"
TIME = r"([-+]?[\d:]+)"
SWITCH = rf"M(\d+)\.(\d)\.(\d)(?:/{TIME})?"
RULE = re.compile(rf"{NAME}{TIME}(?:{NAME}{TIME}?,{SWITCH},{SWITCH})?")


class Clock(NamedTuple):
    offset: int  # minutes east
    abbreviation: str


class Switch(NamedTuple):
    month: int = 0
    week: int = 0
    weekday: int = 0
    minute: int = 0

    def timestamp(self, year, before):
        days = [week[self.weekday - 1] for week in calendar.monthcalendar(year, self.month)]
        day = [day for day in days if day][: self.week][-1]
        return calendar.timegm((year, self.month, day, 0, self.minute - before.offset, 0))


class Rules(NamedTuple):
    standard: Clock
    seasonal: Clock
    start: Switch = Switch()
    end: Switch = Switch()
    periods: tuple = ()

    def changes(self):
        """What the yearly rule gives, as (timestamp, new clock) in order."""
        years = range(FIRST_YEAR - 1, LAST_YEAR + 1) if self.start.month else ()
        return sorted([(self.start.timestamp(y, self.standard), self.seasonal) for y in years] +
                      [(self.end.timestamp(y, self.seasonal), self.standard) for y in years])


def minutes(text):
    hours, _, rest = text.lstrip("+-").partition(":")
    return (int(hours) * 60 + int(rest or 0)) * (-1 if text.startswith("-") else 1)


def parse_switch(month, week, weekday, time):
    return Switch(int(month), int(week), int(weekday) or 7, minutes(time or "2"))


def parse_rule(text):
    match = RULE.fullmatch(text)
    if not match:
        sys.exit(f"time-zone rule of an unknown form: {text}")
    field = match.groups()
    standard = Clock(-minutes(field[2]), field[0] or field[1])
    if not field[6]:
        return Rules(standard, standard)
    seasonal = Clock(-minutes(field[5]) if field[5] else standard.offset + 60, field[3] or field[4])
    return Rules(standard, seasonal, parse_switch(*field[6:10]), parse_switch(*field[10:14]))


def read_changes(data):
    """The (timestamp, new clock) pairs in the 64-bit half of a compiled zone file."""
    start = data.index(b"TZif", 4)
    times, types = struct.unpack_from(">2I", data, start + 32)
    stamps = struct.unpack_from(f">{times}q", data, start + 44)
    indices_at = start + 44 + 8 * times
    types_at = indices_at + times
    names = data[types_at + 6 * types:]
    clocks = [Clock(seconds // 60, names[name:].split(b"\0")[0].decode()) for seconds, _, name
              in struct.iter_unpack(">iBB", data[types_at:types_at + 6 * types])]
    return [(stamp, clocks[index]) for stamp, index in zip(stamps, data[indices_at:types_at])]


def read_zone(path):
    data = path.read_bytes()
    rules = parse_rule(data.split(b"\n")[-2].decode())
    first, last = (calendar.timegm((year, 1, 1, 0, 0, 0)) for year in (FIRST_YEAR, LAST_YEAR + 1))
    changes = read_changes(data)
    periods = [(end, clock) for (_, clock), (end, _) in zip(changes, changes[1:])
               if first < end < last and clock != dict(changes)[end]]

    # Drop the tail of the list for as long as the yearly rule says the same.
    yearly = rules.changes()
    regular = {(end, clock): begin for (begin, clock), (end, _) in zip(yearly, yearly[1:])}
    while periods and periods[-1] in regular:
        begin = periods[-2][0] if len(periods) > 1 else first
        if max(regular[periods[-1]], first) != begin:
            break
        periods.pop()
    return rules._replace(periods=tuple(periods))


def braces(*items):
    return "{" + ", ".join(map(str, items)) + "}"


def render_rules(index, rules):
    clocks = [rules.standard, rules.seasonal, *(clock for _, clock in rules.periods)]
    names = sorted({clock.abbreviation for clock in clocks})
    if max(map(len, names)) > MAX_ABBREVIATION:
        sys.exit(f"time-zone abbreviation too long: {names}")
    prefix = os.path.commonprefix(names)
    suffix = os.path.commonprefix([name[len(prefix):][::-1] for name in names])[::-1]

    def render(clock):
        letters = clock.abbreviation.removeprefix(prefix).removesuffix(suffix)
        return braces(clock.offset, f'"{letters}"')

    text, periods = "", "{}"
    if rules.periods:
        periods = f"kPeriods{index}"
        rows = (braces(end, render(clock)) for end, clock in rules.periods)
        text = f"constexpr TimeZonePeriod {periods}[] = {braces(*rows)};\n"
    fields = braces(f'"{prefix}%s{suffix}"', render(rules.standard), render(rules.seasonal),
                    braces(*rules.start), braces(*rules.end), periods)
    return f"{text}constexpr TimeZoneRules kRules{index} = {fields};\n"


def main(folder, output):
    lines = (folder / "zone.tab").read_text().splitlines()
    zones = {}
    for key in ["Etc/UTC"] + [line.split("\t")[2] for line in lines if not line.startswith("#")]:
        name = key.split("/")[-1].replace("_", " ")
        if name in zones or len(name) > MAX_NAME:
            sys.exit(f"time-zone name ambiguous or too long: {key}")
        zones[name] = read_zone(folder / key)

    distinct = sorted(set(zones.values()))
    output.write_text(
        "// Written by tools/generate_timezones.py.\n"
        '#include "lib/datetime/timezone_rules.h"\n\nnamespace {\n\n'
        + "".join(render_rules(index, rules) for index, rules in enumerate(distinct))
        + "\nconstexpr TimeZone kZones[] = {\n"
        + "".join(f'    {{"{name}", &kRules{distinct.index(zones[name])}}},\n'
                  for name in sorted(zones))
        + "};\n\n} // namespace\n\n"
        "std::span<const TimeZone> utz_get_zones() {\n    return kZones;\n}\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("zoneinfo", type=pathlib.Path, metavar="ZONEINFO_FOLDER",
                        help="compiled tzdata, with its zone.tab")
    parser.add_argument("output", type=pathlib.Path, metavar="OUTPUT.cpp")
    arguments = parser.parse_args()
    main(arguments.zoneinfo, arguments.output)
