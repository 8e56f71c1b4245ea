"""A client of the device's HTTP API that holds every reply against docs/openapi.yaml."""

import dataclasses
import functools
import http.client
import json
import pathlib
import re
import select
import socket
import urllib.parse

OPENAPI = pathlib.Path(__file__).resolve().parents[2] / "docs" / "openapi.yaml"

# Real seconds. They only bound a test that has already failed.
TIMEOUT = 120


@dataclasses.dataclass
class Reply:
    status: int
    headers: http.client.HTTPMessage
    body: bytes

    @property
    def json(self):
        return json.loads(self.body)

    @property
    def error(self):
        """The status and the error text, as one value to compare."""
        return self.status, self.json.get("error")


class ApiClient:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), TIMEOUT)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._stream = self.socket.makefile("rb")
        self._unanswered = []
        self.checks_replies = True

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        self._stream.close()
        self.socket.close()

    def request(self, method, path, body=None, expect=200, **options):
        """Returns the `Reply`, which must have the status `expect` unless that is None."""
        self.start(method, path, body, **options)
        reply = self.reply()
        assert expect in (None, reply.status), f"{method} {path}: {reply.status} {reply.body[:300]}"
        return reply

    def start_upload(self, path, size, first):
        """Announces `size` bytes, and sends only `first` of them."""
        self.start("POST", path, first, headers={"Content-Length": size})

    def start(self, *request, **options):
        self.socket.sendall(self.encode(*request, **options))

    def encode(self, method, path, body=None, headers=None, query=None, version="1.1"):
        """The bytes of a request, whose reply is expected from now on.

        A `path` without a leading "/" lies under "/api/". A `body` that is neither bytes nor text
        goes as JSON.
        """
        path = path if path.startswith("/") else f"/api/{path}"
        self._unanswered.append((method, path.partition("?")[0]))
        if query:
            path += "?" + urllib.parse.urlencode(query)
        if body is not None and not isinstance(body, bytes):
            body = (body if isinstance(body, str) else json.dumps(body)).encode()
        fields = {"Host": "device"} | ({} if body is None else {"Content-Length": len(body)})
        lines = "".join(f"{name}: {value}\r\n" for name, value in (fields | (headers or {})).items())
        return f"{method} {path} HTTP/{version}\r\n{lines}\r\n".encode() + (body or b"")

    def reply(self):
        """Reads the reply to the oldest request that has none: its head, and exactly the bytes of
        its body, of which a reply to HEAD has none whatever its Content-Length says."""
        method, path = self._unanswered.pop(0)
        status_line = self._stream.readline()
        assert status_line.startswith(b"HTTP/1.1 "), f"no reply, but {status_line}"
        headers = http.client.parse_headers(self._stream)
        length = 0 if method == "HEAD" else int(headers.get("Content-Length", 0))
        reply = Reply(int(status_line.split()[1]), headers, self._stream.read(length))
        if self.checks_replies:
            check_against_openapi(method, path, reply)
        return reply

    def has_spoken(self):
        """Whether a reply has begun or the device has closed; for `device.wait_until`."""
        return bool(select.select([self.socket], [], [], 0)[0])

    def rest(self):
        """Waits until the device closes the connection, and returns what it sent until then."""
        return self._stream.read()


@functools.cache
def openapi():
    import yaml  # Both imports are slow, and most tests need neither.

    return yaml.load(OPENAPI.read_text(), getattr(yaml, "CSafeLoader", yaml.SafeLoader))


def _follow(node):
    if "$ref" not in node:
        return node
    return functools.reduce(dict.get, node["$ref"].split("/")[1:], openapi())


def _find_operation(method, path):
    # The server's own prefix matching is as lenient about slashes.
    for template, operations in openapi()["paths"].items():
        pattern = re.sub(r"\{\w+\}", ".*", template.replace("/", "/?")) + "/?"
        if re.fullmatch(pattern, path) and method.lower() in operations:
            return operations[method.lower()]
    return None


def check_against_openapi(method, path, reply):
    import jsonschema

    if not path.startswith("/api") or method == "OPTIONS":
        return
    what = f"{method} {path} answered {reply.status} {reply.body[:300]}"
    operation = _find_operation(method, path)
    if not operation:
        assert reply.status >= 400, f"{what}, but is not documented"
        return

    responses = operation["responses"]
    assert str(reply.status) in responses or reply.status >= 400, f"{what}: undocumented status"
    content = _follow(responses.get(str(reply.status), responses["default"])).get("content")
    if not content:
        return
    media_type = reply.headers["Content-Type"]
    assert media_type in content, f"{what}: undocumented type {media_type}"
    assert reply.headers["Access-Control-Allow-Origin"] == "*", what
    if media_type == "application/json":
        schema = content[media_type]["schema"] | {"components": openapi()["components"]}
        error = next(jsonschema.Draft202012Validator(schema).iter_errors(reply.json), None)
        assert not error, f"{what}: {error.message}"
