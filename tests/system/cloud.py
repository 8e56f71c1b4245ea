"""A real broker (Mosquitto) on the host's loopback, and the account service behind it.

    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        cloud.adopt(device)
        cloud.send("kelmo/snapshot", snapshot)

Both run in real time, so the device's time must be running while a test waits for them.
"""

import getpass
import json
import queue
import shutil
import socket
import subprocess
import threading
import time
import uuid

import paho.mqtt.client as paho
from paho.mqtt.packettypes import PacketTypes
from paho.mqtt.properties import Properties

from device import REAL_TIMEOUT
from servers import HOST
from wifi import join_wifi

SETTINGS = "/ext/apps_data/mqtt/settings.json"
STATE = "/ext/apps_data/mqtt/state.json"
ACCOUNT = {"session_id": "s-1", "user_id": "u-1", "email": "ada@example.org", "token": "t0ps3cret"}


def backend(url, client_cert_type="none", ignore_server_cert=False):
    return {"server_url": url, "client_cert_type": client_cert_type,
            "ignore_server_cert": ignore_server_cert}


def connect_device(device, url, account=None):
    """Restarts the device on Wi-Fi, pointed at a broker, and already linked if given an account."""
    device.write(SETTINGS, json.dumps({"version": 1, "values": {"config": backend(url)}}))
    if account:
        device.write(STATE, json.dumps({"version": 1, "values": {"client_id": "desk", **account}}))
    join_wifi(device)


class Broker:
    """Open to anybody at `url`. With `tls`, lines of configuration, it also listens at `tls_url`."""

    def __init__(self, folder, options="allow_anonymous true", tls=None):
        self._config = folder / "mosquitto.conf"
        self._log = folder / "mosquitto.log"
        # The ports stay bound, so that nobody else is given them while the broker is down.
        self._reservations = [socket.socket(), socket.socket()]
        for reservation in self._reservations:
            reservation.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            reservation.bind(("127.0.0.1", 0))
        self.port, tls_port = [reservation.getsockname()[1] for reservation in self._reservations]
        self.url = f"mqtt://{HOST}:{self.port}"
        self.tls_url = f"mqtts://{HOST}:{tls_port}"
        self._config.write_text(
            f"user {getpass.getuser()}\nlog_type all\nset_tcp_nodelay true\n{options}\n"
            f"listener {self.port} 127.0.0.1\n"
            + (f"listener {tls_port} 127.0.0.1\n{tls}\n" if tls else ""))

    def start(self):
        program = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
        with self._log.open("w") as log:
            self.process = subprocess.Popen([program, "-c", self._config], stdout=log, stderr=log)
        deadline = time.monotonic() + REAL_TIMEOUT
        while " running" not in self.log():
            assert self.process.poll() is None and time.monotonic() < deadline, self.log()
            time.sleep(0.002)
        return self

    def kill(self):
        self.process.kill()
        self.process.wait()

    def log(self):
        return self._log.read_text(errors="replace")

    __enter__ = start

    def __exit__(self, *_):
        self.kill()
        for reservation in self._reservations:
            reservation.close()


class Cloud:
    """Hears all that one device sends up, by topic name, and sends messages down to it."""

    def __init__(self, broker):
        self.broker = broker
        self.serial = None
        self.session = ACCOUNT["session_id"]
        self.pin = None  # If set, the answer to a link request.
        # Filled by the client's thread while the test's thread waits on them. A defaultdict would
        # let both make the same missing inbox at once, and the test wait on the one not kept.
        self._inboxes = {}
        self._inboxes_lock = threading.Lock()

    def connect(self):
        subscribed = threading.Event()
        self._client = paho.Client("cloud", protocol=paho.MQTTv5)
        self._client.max_inflight_messages_set(0)
        self._client.on_message = self._on_message
        self._client.on_subscribe = lambda *_: subscribed.set()
        self._client.connect("127.0.0.1", self.broker.port)
        self._client.subscribe("+/+/up/v1/#", qos=2)
        self._client.loop_start()
        assert subscribed.wait(REAL_TIMEOUT)
        return self

    def disconnect(self):
        self._client.disconnect()
        self._client.loop_stop()

    __enter__ = connect

    def __exit__(self, *_):
        self.disconnect()

    def _on_message(self, _client, _context, message):
        scope, owner, _, _, name = message.topic.split("/", 4)
        if scope == "devices":
            self.serial = owner
        if name == "link/request" and self.pin:
            self.send("link/otp", self.pin)
        self._inbox(name).put(message)

    def _inbox(self, name):
        with self._inboxes_lock:
            return self._inboxes.setdefault(name, queue.Queue())

    def receive(self, name):
        """The oldest message on that topic that has not been taken yet."""
        return self._inbox(name).get(timeout=REAL_TIMEOUT)

    def receive_json(self, name, where=lambda _: True):
        while not where(body := json.loads(self.receive(name).payload)):
            pass
        return body

    def take_all(self, name):
        inbox = self._inbox(name)
        return [inbox.get() for _ in range(inbox.qsize())]

    def send(self, name, payload=b"", reply_to=None, qos=1, retain=False, **properties):
        owner = f"devices/{self.serial}" if name.startswith("link/") else f"sessions/{self.session}"
        packed = Properties(PacketTypes.PUBLISH)
        if reply_to:
            packed.ResponseTopic = f"{owner}/up/v1/{reply_to}"
        for key, value in properties.items():
            setattr(packed, key, value)
        payload = json.dumps(payload) if isinstance(payload, dict) else payload
        self._client.publish(f"{owner}/down/v1/{name}", payload, qos, retain, packed)

    def wait_until_online(self):
        """The device announces itself once it has subscribed."""
        return self.receive_json("presence", lambda body: body["status"] == "online")

    def adopt(self, device):
        connect_device(device, self.broker.url, ACCOUNT)
        self.wait_until_online()

    def http(self, request):
        """Sends raw bytes through the proxy, and returns those of the response."""
        correlation = b"\0" + uuid.uuid4().bytes
        self.send("http-request", request, reply_to="http", qos=2, CorrelationData=correlation)
        response = self.receive("http")
        assert (response.properties.CorrelationData, response.qos) == (correlation, 1)
        return response.payload

    def settle(self):
        """Returns once the device has taken all sent so far, and what it had sent has arrived."""
        assert self.http(b"GET /api/version HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 200")
