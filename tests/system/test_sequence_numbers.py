"""Whoever can guess the device's initial sequence numbers can complete a handshake in another's
name without seeing the replies, and from beyond the router reset or inject into the device's own
connections. So each number is a clock of 4 µs steps plus a keyed hash of the addresses and ports,
with a key that is new at each boot, and the device's own connections start from a local port that
each boot chooses anew.
"""

import json
import pathlib
import sys

from namespace import run_in_namespace

SEEDS = [11, 12, 11]
CLOCK_PER_MS = 250
# As far as the clock runs in four seconds: numbers nearer than this lie close together.
FAR = 1 << 20
# Two boots with the same seed ask at about the same time, well within this.
NEAR = 200 * CLOCK_PER_MS


def apart(a, b):
    """How far apart two sequence numbers lie, whichever comes first."""
    return min((a - b) % 2**32, (b - a) % 2**32)


def keyed_parts(boot):
    """The numbers without the clock's part, up to what the clock adds between them."""
    return [(number - CLOCK_PER_MS * boot["clock_ms"]) % 2**32 for number in boot["numbers"]]


def test_initial_sequence_numbers_are_far_apart_for_each_port_and_each_boot(tmp_path):
    program = pathlib.Path(__file__).with_name("handshakes.py")
    output = run_in_namespace([sys.executable, "-B", program, *map(str, SEEDS)], tmp_path)
    first, other, again = json.loads(output.splitlines()[-1])
    print(json.dumps([first, other, again]))

    for boot in (first, other, again):
        numbers = boot["numbers"]
        pairs = [(a, b) for n, a in enumerate(numbers) for b in numbers[n + 1:]]
        assert all(apart(a, b) > FAR for a, b in pairs), numbers
        # A port that the device closed and that opens again: the new connection starts beyond
        # the old one's reply, by more than a window.
        assert boot["in_time_wait"]
        assert 0x10000 < (boot["reopened"] - boot["old"]) % 2**32 < 2**31, boot

    assert all(apart(a, b) > FAR for a, b in zip(keyed_parts(first), keyed_parts(other)))
    assert all(apart(a, b) < NEAR for a, b in zip(keyed_parts(first), keyed_parts(again)))

    # The device's own connection: another port and a far number with another seed, and the same
    # with the same seed.
    assert first["local_port"] != other["local_port"]
    assert first["local_port"] == again["local_port"]
    assert apart(first["own_number"], other["own_number"]) > FAR
