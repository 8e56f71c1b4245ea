"""Reads the state stream with Google's protobuf library, from the firmware's own schema."""

import base64
import functools
import json
import os
import socket
import struct
import subprocess

from google.protobuf import descriptor_pb2, message_factory
from PIL import Image

from device import REAL_TIMEOUT, ROOT

SCHEMA = ROOT / "applications" / "services" / "state_publisher" / "proto"

TEXT, BINARY, PING, PONG = 1, 2, 9, 10


@functools.cache
def _state_type():
    compiled = subprocess.check_output(
        ["protoc", "--include_imports", "-o/dev/stdout", "klp_state.proto"], cwd=SCHEMA)
    files = descriptor_pb2.FileDescriptorSet.FromString(compiled).file
    return message_factory.GetMessages(files)["KLP_State.State"]


def decode(payload):
    return _state_type().FromString(payload)


def members(state):
    """The updates of a message as (name, value), in order."""
    names = [update.WhichOneof("state") for update in state.updates]
    return [(name, getattr(update, name)) for name, update in zip(names, state.updates)]


def next_update(receive, name, where=lambda _: True):
    """Calls `receive` for messages until one holds such an update."""
    for _ in range(30):
        for found, value in members(receive()):
            if found == name and where(value):
                return value
    raise AssertionError(f"no such update of {name}")


def picture(frame):
    """A frame of the front display as a Pillow image."""
    pixels, rest = b"", frame.data
    if frame.encoding == 0:
        pixels, rest = rest, b""
    while rest:
        count, is_literal = rest[0] & 0x7F, rest[0] & 0x80
        end = 1 + 3 * (count if is_literal else 1)
        pixels += rest[1:end] * (1 if is_literal else count)
        rest = rest[end:]
    assert len(pixels) == 3 * frame.width * frame.height
    return Image.frombytes("RGB", (frame.width, frame.height), pixels, "raw", "BGR")


class StatusSocket:
    """A WebSocket client that does nothing by itself: the tests decide what it reads and answers."""

    def __init__(self, device, **first_message):
        self.socket = socket.socket()
        self.socket.settimeout(REAL_TIMEOUT)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # So that the host does not hide a client that has stopped reading for long.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 536)
        self.socket.connect(("127.0.0.1", device.ports["http"]))
        self._stream = self.socket.makefile("rb")
        self.socket.sendall(
            b"GET /api/status/ws HTTP/1.1\r\nHost: device\r\nConnection: Upgrade\r\n"
            b"Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: %s\r\n\r\n"
            % base64.b64encode(os.urandom(16)))
        assert self._stream.readline().startswith(b"HTTP/1.1 101")
        while self._stream.readline().strip():
            pass
        if first_message:
            self.ask(**first_message)

    def close(self):
        self._stream.close()
        self.socket.close()

    def send(self, opcode, payload=b""):
        self.socket.sendall(bytes([0x80 | opcode, 0x80 | len(payload), 0, 0, 0, 0]) + payload)

    def ask(self, **message):
        self.send(TEXT, json.dumps(message).encode())

    def frame(self):
        """(opcode, payload), or None once the device has hung up."""
        if len(head := self._stream.read(2)) < 2:
            return None
        size = struct.unpack(">H", self._stream.read(2))[0] if head[1] == 126 else head[1]
        return head[0] & 0x0F, self._stream.read(size)

    def receive(self):
        """The next state message; answers a ping on the way."""
        opcode, payload = self.frame()
        if opcode == PING:
            self.send(PONG)
            opcode, payload = self.frame()
        assert opcode == BINARY
        return decode(payload)

    def take_all(self):
        """The state messages that the device has sent up to now."""
        self.send(PING, b"mark")
        messages, pongs = [], 0
        while pongs < 2:
            opcode, payload = self.frame()
            pongs += (opcode, payload) == (PONG, b"mark")
            if opcode == BINARY:
                messages.append(decode(payload))
            elif opcode == PING:
                self.send(PONG)
        return messages
