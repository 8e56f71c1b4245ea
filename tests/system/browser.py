"""Headless Chromium, driven through its debugging pipe."""

import base64
import json
import os
import subprocess
import time

from device import REAL_TIMEOUT


class BrowserError(Exception):
    """The browser refused a command."""


class Browser:
    def __init__(self, url, profile, size=(1280, 860)):
        its_input, commands = os.pipe()
        answers, its_output = os.pipe()
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []  # It has none for root.
        # It may resolve no name, so that nothing leaves the machine.
        self._process = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{its_input} 4>&{its_output}', "-", "chromium", "--headless",
             *sandbox, "--disable-gpu", "--remote-debugging-pipe", "--no-proxy-server",
             "--disable-background-networking", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             f"--user-data-dir={profile}", "about:blank"],
            pass_fds=(its_input, its_output), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(its_input)
        os.close(its_output)
        self._commands = os.fdopen(commands, "wb", buffering=0)
        self._answers = os.fdopen(answers, "rb", buffering=0)
        self._received = b""
        self._session = {}
        target = self.call("Target.createTarget", url=url)
        self._session = self.call("Target.attachToTarget", **target, flatten=True)
        self.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
                  deviceScaleFactor=1, mobile=False)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        # It quits when the pipe closes.
        self._commands.close()
        self._answers.close()
        self._process.wait(REAL_TIMEOUT)

    def call(self, method, **parameters):
        command = {"id": 1, "method": method, "params": parameters, **self._session}
        self._commands.write(json.dumps(command).encode() + b"\0")
        while True:
            while b"\0" not in self._received:
                chunk = self._answers.read(1 << 16)
                assert chunk, "the browser has gone"
                self._received += chunk
            text, self._received = self._received.split(b"\0", 1)
            if "id" in (answer := json.loads(text)):
                if "error" in answer:
                    raise BrowserError(answer["error"])
                return answer["result"]

    def evaluate(self, expression):
        """None if it throws or its document is replaced, as may happen while the page loads."""
        try:
            answer = self.call("Runtime.evaluate", expression=expression, awaitPromise=True)
        except BrowserError:
            return None
        return answer["result"].get("value")

    def wait_for(self, expression):
        deadline = time.monotonic() + REAL_TIMEOUT
        while not self.evaluate(f"new Promise(done => setTimeout(done, 20)).then(() => {expression})"):
            assert time.monotonic() < deadline, expression

    def press(self, key):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key)

    def click(self, selector):
        box = json.loads(self.evaluate(
            f"JSON.stringify(document.querySelector({selector!r}).getBoundingClientRect())"))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1,
                      x=box["x"] + box["width"] / 2, y=box["y"] + box["height"] / 2)

    def screenshot(self, path):
        path.write_bytes(base64.b64decode(self.call("Page.captureScreenshot")["data"]))
