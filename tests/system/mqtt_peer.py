"""A broker of the tests' own, for what a real one never does: repeat a message before its release,
keep silent after a PINGREQ, or hang up on every session. It speaks MQTT 5 packet by packet.

    with PeerBroker() as broker:
        connect_device(device, broker.url, ACCOUNT)
        session = broker.next_session()
        session.publish("sessions/s-1/down/v1/http-request", request, qos=2, packet_id=7)
        packet = session.expect(PUBREC)

Every session grants each subscription, acknowledges what the device publishes, and answers a PING
unless told not to. What it publishes itself the test releases. The device's time must be running
while a test waits for it.
"""

import dataclasses
import queue
import socket
import struct
import threading

from device import REAL_TIMEOUT
from servers import HOST

CONNECT, CONNACK, PUBLISH, PUBACK, PUBREC, PUBREL, PUBCOMP = 1, 2, 3, 4, 5, 6, 7
SUBSCRIBE, SUBACK, PINGREQ, PINGRESP, DISCONNECT = 8, 9, 12, 13, 14

# Properties by id: the format of their values.
BYTE, SHORT, INT, VARINT, TEXT, PAIR = "B", "H", "I", "V", "S", "P"
PROPERTY_FORMATS = {0x01: BYTE, 0x02: INT, 0x03: TEXT, 0x08: TEXT, 0x09: TEXT, 0x0B: VARINT,
                    0x11: INT, 0x13: SHORT, 0x15: TEXT, 0x16: TEXT, 0x17: BYTE, 0x18: INT,
                    0x19: BYTE, 0x1F: TEXT, 0x21: SHORT, 0x22: SHORT, 0x23: SHORT, 0x26: PAIR,
                    0x27: INT}
RECEIVE_MAXIMUM, SERVER_KEEP_ALIVE, MAXIMUM_PACKET_SIZE = 0x21, 0x13, 0x27
RESPONSE_TOPIC, CORRELATION_DATA = 0x08, 0x09


def varint(value):
    out = bytearray()
    while True:
        value, digit = divmod(value, 128)
        out.append(digit | (0x80 if value else 0))
        if not value:
            return bytes(out)


def text(value):
    value = value.encode() if isinstance(value, str) else value
    return struct.pack(">H", len(value)) + value


def properties(values):
    """`values` maps ids to numbers or bytes."""
    out = bytearray()
    for key, value in values.items():
        kind = PROPERTY_FORMATS[key]
        out.append(key)
        if kind == TEXT:
            out += text(value)
        elif kind == VARINT:
            out += varint(value)
        else:
            out += struct.pack(">" + kind, value)
    return varint(len(out)) + out


def take_varint(take):
    """A variable byte integer, read a byte at a time through `take(count)`."""
    value = shift = 0
    while True:
        byte = take(1)[0]
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value


class Reader:
    def __init__(self, data):
        self.data, self.offset = data, 0

    def take(self, count):
        assert self.offset + count <= len(self.data), "packet cut short"
        self.offset += count
        return self.data[self.offset - count:self.offset]

    def number(self, kind):
        if kind == VARINT:
            return take_varint(self.take)
        return struct.unpack(">" + kind, self.take(struct.calcsize(kind)))[0]

    def text(self):
        return self.take(self.number(SHORT))

    def properties(self):
        end = self.number(VARINT) + self.offset
        values = {}
        while self.offset < end:
            key = self.take(1)[0]
            kind = PROPERTY_FORMATS[key]
            values[key] = (self.text() if kind == TEXT else (self.text(), self.text())
                           if kind == PAIR else self.number(kind))
        return values

    def rest(self):
        return self.take(len(self.data) - self.offset)


@dataclasses.dataclass
class Packet:
    kind: int
    flags: int
    body: bytes
    # Of a PUBLISH, and of a CONNECT (its properties only):
    topic: bytes = b""
    packet_id: int = 0
    properties: dict = dataclasses.field(default_factory=dict)
    payload: bytes = b""

    @property
    def qos(self):
        return (self.flags >> 1) & 3


def parse(kind, flags, body):
    packet = Packet(kind, flags, body)
    reader = Reader(body)
    if kind == PUBLISH:
        packet.topic = reader.text()
        if packet.qos:
            packet.packet_id = reader.number(SHORT)
        packet.properties = reader.properties()
        packet.payload = reader.rest()
    elif kind == CONNECT:
        reader.text(), reader.take(4)  # protocol name, version, flags, keep-alive
        packet.properties = reader.properties()
    elif kind in (PUBACK, PUBREC, PUBREL, PUBCOMP, SUBSCRIBE):
        packet.packet_id = reader.number(SHORT)
    return packet


class Session:
    """One connection from the device. Keeps every packet that it sent, in order."""

    def __init__(self, broker, connection):
        self._broker = broker
        self._socket = connection
        self._lock = threading.Lock()
        self.packets = []
        self._inbox = queue.Queue()
        self.closed = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def send(self, kind, flags=0, body=b""):
        with self._lock:
            self._socket.sendall(bytes([kind << 4 | flags]) + varint(len(body)) + body)

    def publish(self, topic, payload, qos=0, packet_id=0, dup=False, retain=False, **props):
        """`props` maps the names of this module's constants, in lower case, to their values."""
        values = {globals()[name.upper()]: value for name, value in props.items()}
        body = text(topic) + (struct.pack(">H", packet_id) if qos else b"")
        self.send(PUBLISH, dup << 3 | qos << 1 | retain, body + properties(values) + payload)

    def release(self, packet_id):
        self.send(PUBREL, 2, struct.pack(">H", packet_id))

    def expect(self, kind, where=lambda _: True):
        """The next packet of that kind that the device sends and that `where` accepts."""
        while True:
            packet = self._inbox.get(timeout=REAL_TIMEOUT)
            assert packet is not None, f"the device hung up while a {kind} was awaited"
            if packet.kind == kind and where(packet):
                return packet

    def published(self, topic):
        return [packet for packet in self.packets
                if packet.kind == PUBLISH and packet.topic == topic.encode()]

    def close(self):
        self._socket.close()

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self._socket.recv(count - len(data))
            if not chunk:
                raise ConnectionError
            data += chunk
        return data

    def _answer(self, packet):
        broker = self._broker
        if packet.kind == CONNECT:
            self.send(CONNACK, body=b"\0\0" + properties(broker.connack_properties))
        elif packet.kind == SUBSCRIBE:
            granted = packet.body[-1] & 3
            self.send(SUBACK, body=struct.pack(">H", packet.packet_id) + b"\0" + bytes([granted]))
            if broker.hang_up_after_subscribing:
                self.close()
        elif packet.kind == PINGREQ and broker.answers_pings:
            self.send(PINGRESP)
        elif packet.kind == PUBLISH and packet.qos:
            self.send(PUBACK if packet.qos == 1 else PUBREC, body=struct.pack(">H", packet.packet_id))

    def _serve(self):
        try:
            while True:
                first = self._read(1)[0]
                length = take_varint(self._read)
                packet = parse(first >> 4, first & 15, self._read(length))
                self.packets.append(packet)
                self._inbox.put(packet)
                self._answer(packet)
        except (ConnectionError, OSError):
            self._inbox.put(None)
            self.closed.set()


class PeerBroker:
    """Listens at `url`. Its CONNACK carries `connack_properties`, a map of ids to values."""

    def __init__(self, connack_properties=None, answers_pings=True):
        self.connack_properties = connack_properties or {}
        self.answers_pings = answers_pings
        self.hang_up_after_subscribing = False
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self.url = f"mqtt://{HOST}:{self.port}"
        self._sessions = queue.Queue()
        self.sessions = []

    def __enter__(self):
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *_):
        self._listener.close()
        for session in self.sessions:
            session.close()

    def next_session(self):
        """The next connection that the device makes, once its CONNECT has arrived."""
        session = self._sessions.get(timeout=REAL_TIMEOUT)
        session.connect = session.expect(CONNECT)
        return session

    def _accept(self):
        try:
            while True:
                connection, _ = self._listener.accept()
                session = Session(self, connection)
                self.sessions.append(session)
                self._sessions.put(session)
        except OSError:
            pass
