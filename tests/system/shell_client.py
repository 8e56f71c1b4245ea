"""A client of the device's shell over TCP."""

import re
import select
import socket

PROMPT = b"\r\n>: "
CTRL_C = b"\x03"

# Real seconds. They only bound a test that has already failed.
TIMEOUT = 60
CHUNK_SIZE = 1 << 20


class ShellClosed(ConnectionError):
    """The device ended the session; `received` is what it had sent since the last read."""

    def __init__(self, received):
        super().__init__(f"the shell closed after {received[-500:]!r}")
        self.received = received


def plain(data):
    """Terminal output as text, without escape sequences and with bare line feeds."""
    text = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", data.decode(errors="replace"))
    return text.replace("\r\n", "\n")


def properties(text):
    """The lines of the form "key   : value" as a dictionary."""
    return dict(re.findall(r"^(\S+) *: (.*)$", text, re.MULTILINE))


class Shell:
    def __init__(self, port, host="127.0.0.1", wait_for_prompt=True):
        self.socket = socket.create_connection((host, port), TIMEOUT)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._buffer = bytearray()
        self.welcome = plain(self.read_until(PROMPT)) if wait_for_prompt else None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        self.socket.close()

    def is_at_prompt(self):
        """False once the device has closed the session, or has sent something unasked."""
        return not self._buffer and not select.select([self.socket], [], [], 0)[0]

    def send(self, data):
        self.socket.sendall(data.encode() if isinstance(data, str) else data)

    def read_until(self, *markers):
        """Returns what comes before the first of `markers`, which is kept in `last_marker`."""
        searched = 0
        while True:
            hits = [(at, m) for m in markers if (at := self._buffer.find(m, searched)) >= 0]
            if hits:
                at, self.last_marker = min(hits)
                return self.read_exactly(at + len(self.last_marker))[:at]
            searched = max(0, len(self._buffer) - max(map(len, markers)))
            self._receive()

    def read_exactly(self, size):
        while len(self._buffer) < size:
            self._receive()
        data = bytes(self._buffer[:size])
        del self._buffer[:size]
        return data

    def read_to_end(self):
        """Everything until the device closes the session."""
        try:
            while True:
                self._receive()
        except ShellClosed as closed:
            return closed.received

    def start(self, line):
        """Enters a command and returns when it is about to run."""
        self.send(line + "\r")
        self.read_until(line.encode() + b"\r\n")

    def finish(self):
        """The running command's remaining output, as `plain` text without the final line end."""
        return plain(self.read_until(PROMPT)).rstrip("\n")

    def run(self, line):
        self.start(line)
        return self.finish()

    def interrupt(self):
        self.send(CTRL_C)
        return self.finish()

    def read_file(self, path):
        self.start(f'storage read_chunks "{path}" {CHUNK_SIZE}')
        self._expect(b"Size: ", path)
        remaining = int(self.read_until(b"\r\n"))
        chunks = []
        while remaining:
            self.read_until(b"Ready?\r\n")
            self.send("y")
            chunks.append(self.read_exactly(min(remaining, CHUNK_SIZE)))
            remaining -= len(chunks[-1])
        self.finish()
        return b"".join(chunks)

    def write_file(self, path, data):
        """Replaces the file, creating the folders above it."""
        data = data.encode() if isinstance(data, str) else data
        parts = path.split("/")
        for depth in range(3, len(parts)):
            self.run(f'storage mkdir "{"/".join(parts[:depth])}"')
        self.run(f'storage remove "{path}"')
        self.start(f'storage write_chunk "{path}" {len(data)}')
        self._expect(b"Ready\r\n", path)
        self.send(data)
        if complaint := self.finish():
            raise OSError(f"{path}: {complaint}")

    def _expect(self, marker, path):
        complaint = plain(self.read_until(marker, PROMPT)).strip()
        if self.last_marker == PROMPT:
            error = FileNotFoundError if "not exist" in complaint else OSError
            raise error(f"{path}: {complaint}")

    def _receive(self):
        try:
            data = self.socket.recv(1 << 16)
        except ConnectionResetError:
            data = b""
        if not data:
            raise ShellClosed(self.read_exactly(len(self._buffer)))
        self._buffer += data
