"""Runs JavaScript on a device with the shell's `js` command."""

PATH = "/ext/js/main.js"

# `attempt` turns a result, a thrown value or a rejection into one line.
PRELUDE = """
const sleep = ms => new Promise(done => setTimeout(done, ms));
async function attempt(action) {
  try { console.log(JSON.stringify(await action())); } catch (error) { console.log("!" + error); }
}
"""


def run(device, source):
    """What the script prints."""
    device.write(PATH, PRELUDE + source)
    return device.shell(f"js {PATH}")


def check(device, cases, setup=""):
    """Each case is the body of an async arrow function, and the line that `attempt` makes of it.

    An expected line that ends in "..." is a prefix, for the texts that are the engine's own.
    """
    calls = "".join(f"await attempt(async () => {code});\n" for code, _ in cases)
    lines = run(device, setup + calls).split("\n")
    assert len(lines) == len(cases), lines
    for (code, expected), line in zip(cases, lines):
        if expected.endswith("..."):
            line = line[:len(expected) - 3] + "..."
        assert line == expected, f"{code} gave {line}"
