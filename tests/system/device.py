"""A simulated device, driven from outside as a person or a program would drive the real one."""

import http.client
import io
import json
import os
import pathlib
import re
import signal
import subprocess
import time
import urllib.parse

from PIL import Image

from api_client import ApiClient
from shell_client import Shell

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("KELMO_BUILD", ROOT / "build" / "release"))
SIMULATOR = BUILD / "kelmo-sim"

# Only a guard against hangs, so it is generous enough for a loaded machine under the sanitizers.
REAL_TIMEOUT = 120

PORT_OPTIONS = ["--panel-port", "--http-port", "--shell-port", "--wifi-http-port",
                "--wifi-shell-port"]
FREE_PORTS = [word for option in PORT_OPTIONS for word in (option, "0")]


class PanelError(Exception):
    """The panel port refused a call."""


class Device:
    """One simulator on free ports. At the default speed, time also moves between the calls."""

    def __init__(self, folder, *options, speed=1, seed=1):
        self.folder = pathlib.Path(folder)
        self.options = ["--speed", str(speed), "--seed", str(seed), *map(str, options)]
        self.expect_crash = False
        self.process = None
        self.ports = {}
        self._shell = None
        self._stderr = self.folder.with_name(self.folder.name + ".stderr")

    # The process

    def start(self, boot=True):
        ports_file = self.folder / "ports.json"
        ports_file.unlink(missing_ok=True)
        (self.folder / "console.log").unlink(missing_ok=True)
        with self._stderr.open("ab") as stderr:
            self.process = subprocess.Popen(
                [SIMULATOR, "--state", self.folder, *FREE_PORTS, *self.options],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        deadline = time.monotonic() + REAL_TIMEOUT
        while not ports_file.exists():
            assert self.process.poll() is None and time.monotonic() < deadline, self.stderr()
            time.sleep(0.002)
        self.ports = json.loads(ports_file.read_text())
        if boot:
            self.wait_for_boot()
        return self

    def stop(self):
        """Ends the simulator as Ctrl+C does, and returns its exit status."""
        if self._shell:
            self._shell.close()
            self._shell = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        return self.process.wait(REAL_TIMEOUT)

    def restart_simulator(self):
        assert self.stop() == 0, self.stderr()
        self.start()

    def stderr(self):
        return self._stderr.read_text(errors="replace")

    # The panel port

    def panel(self, method, path, body=None, **parameters):
        """Returns the reply's JSON, or its bytes if it is something else."""
        query = urllib.parse.urlencode(
            {name: int(v) if isinstance(v, bool) else v for name, v in parameters.items()})
        connection = http.client.HTTPConnection("127.0.0.1", self.ports["panel"], REAL_TIMEOUT)
        connection.request(method, f"{path}?{query}", body, {"Connection": "close"})
        response = connection.getresponse()
        content = response.read()
        if response.status != 200:
            raise PanelError(f"{response.status} {content.decode()}")
        is_json = response.headers["Content-Type"] == "application/json"
        return json.loads(content) if is_json else content

    def state(self):
        return self.panel("GET", "/state")

    def advance(self, ms):
        """Runs `ms` of virtual time, and returns the time reached."""
        return self.panel("POST", "/advance", ms=ms)["time_ms"]

    def set(self, **switches):
        self.panel("POST", "/set", **switches)

    def key(self, name, hold_ms=50):
        """Presses and releases "ok", "back" or "start"."""
        self.panel("POST", "/key", name=name, hold_ms=hold_ms)

    def turn(self, steps):
        """Turns the encoder; positive steps are clockwise, Up, towards the next item of a menu."""
        self.panel("POST", "/turn", steps=steps)

    def switch(self, position):
        """Moves the mode switch to "kelmo", "status", "off", "apps" or "settings"."""
        self.panel("POST", "/switch", position=position)

    def power_cut(self):
        boots = self.boots()
        self.panel("POST", "/power-cut")
        self.wait_for_boot(boots + 1)

    # The foreground app

    def app(self):
        """The name of the app that the loader started last, or None if it has ended."""
        marks = re.findall(r"\[Loader\] (?:Starting (.+?)\r?\n|Application stopped)", self.console())
        return marks[-1] or None if marks else None

    def wait_for_app(self, name):
        """Returns once the app is in the foreground and has been uncovered."""
        self.wait_until(lambda: self.app() == name, step_ms=50)
        self.advance(400)

    def pass_welcome(self):
        """Answers the welcome of a new device, which holds the foreground until a key is pressed."""
        self.wait_for_log("Waiting for the first key", step_ms=100)
        self.key("back")
        self.wait_until(lambda: self.app() not in (None, "Power On"), step_ms=50)
        self.advance(400)
        return self

    # The displays, as Pillow images

    def front(self):
        """72 x 16, RGB. Only at full brightness are the colours those that were drawn."""
        return Image.open(io.BytesIO(self.panel("GET", "/front.png")))

    def back(self):
        """160 x 80, in the grey levels 0, 17, ... 255."""
        return Image.open(io.BytesIO(self.panel("GET", "/back.png")))

    def save_screens(self, path):
        """Writes both displays, enlarged, into one picture for a person to look at."""
        sheet = Image.new("RGB", (740, 510), "#303050")
        sheet.paste(self.front().resize((720, 160), Image.NEAREST), (10, 10))
        sheet.paste(self.back().resize((640, 320), Image.NEAREST), (50, 180))
        sheet.save(path)

    # The shell and the card, over USB. Time must be running.

    def open_shell(self, port="shell", **options):
        """A session of its own, for commands that take input, run on, or end the session."""
        return Shell(self.ports[port], **options)

    def shell(self, line):
        """Runs a command; its output has no colours, bare line feeds, and none at the end."""
        return self._session().run(line)

    def free_heap(self):
        return int(re.search(r"Free heap size: (\d+)", self.shell("free"))[1])

    def read(self, path):
        return self._session().read_file(path)

    def write(self, path, data):
        """Replaces a file with bytes or text, creating the folders above it."""
        self._session().write_file(path, data)

    def _session(self):
        if not (self._shell and self._shell.is_at_prompt()):
            if self._shell:
                self._shell.close()
            self._shell = self.open_shell()
        return self._shell

    # The HTTP API. Time must be running.

    def api(self, method, path, body=None, port="http", **options):
        """One request over USB, or over Wi-Fi with port="wifi_http"; see `ApiClient.request`."""
        with ApiClient(self.ports[port]) as client:
            return client.request(method, path, body, **options)

    def open_api(self, port="http"):
        """A connection of its own, for several requests, or for one that is sent in pieces."""
        return ApiClient(self.ports[port])

    def refusal(self, *request, **options):
        """The status and the error text of a request that is expected to fail."""
        return self.api(*request, expect=None, **options).error

    # Waiting, in virtual time

    def wait_until(self, condition, timeout_ms=10_000, step_ms=20):
        """Returns the first true value of `condition()`."""
        for _ in range(timeout_ms // step_ms + 1):
            if value := condition():
                return value
            self.advance(step_ms)
        raise AssertionError(f"still waiting after {timeout_ms} virtual ms")

    def wait_for_log(self, text, count=1, **limits):
        self.wait_until(lambda: self.console().count(text) >= count, **limits)

    def boots(self):
        return self.console().count("Startup complete")

    def wait_for_boot(self, count=1):
        self.wait_for_log("Startup complete", count)

    # The console

    def console_bytes(self):
        log = self.folder / "console.log"
        return log.read_bytes() if log.exists() else b""

    def console(self):
        """Everything since the simulator started, without colours."""
        return re.sub(r"\x1b\[[0-9;]*m", "", self.console_bytes().decode(errors="replace"))
