"""A certificate authority, and HTTP and HTTPS servers (OpenSSL) on the host's loopback.

    authority = Authority(tmp_path)
    authority.install(device)
    join_wifi(device)
    with HttpServer({"/a": b"body"}, tls=authority.server_context()) as server:
        device.shell(f"fetch {server.url}/a")
"""

import dataclasses
import datetime
import http.server
import queue
import ssl
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

CA_BUNDLE = "/ext/apps_assets/shared/ca/cacert.pem"
HOST = "server.test"
ALWAYS = (2000, 2200)


class Authority:
    """Keeps its files in `folder`; its own certificate is `path`."""

    def __init__(self, folder, name="Test CA"):
        self._folder = folder
        self._name = name
        self._key = ec.generate_private_key(ec.SECP256R1())
        self.path, _ = self._certify(name, self._key, x509.BasicConstraints(True, None))

    def install(self, device):
        """Makes it the only one that the device trusts, from its next start."""
        device.write(CA_BUNDLE, self.path.read_bytes())

    def issue(self, host=HOST, key=None, years=ALWAYS):
        """The paths of a certificate, valid between the starts of two `years`, and of its key."""
        key = key or ec.generate_private_key(ec.SECP256R1())
        return self._certify(host, key, x509.SubjectAlternativeName([x509.DNSName(host)]), years)

    def server_context(self, host=HOST, version=None, client_ca=None, key=None, years=ALWAYS):
        """With `client_ca`, such as `device_ca(device)`, clients must show a certificate."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*self.issue(host, key, years))
        if version:
            context.minimum_version = context.maximum_version = version
        if client_ca:
            context.verify_mode = ssl.CERT_REQUIRED
            context.load_verify_locations(client_ca)
        return context

    def _certify(self, subject, key, extension, years=ALWAYS):
        def name(text):
            return x509.Name([x509.NameAttribute(x509.NameOID.COMMON_NAME, text)])

        certificate = (
            x509.CertificateBuilder(name(self._name), name(subject), key.public_key(),
                                    x509.random_serial_number(),
                                    *(datetime.datetime(year, 1, 1) for year in years))
            .add_extension(extension, critical=False).sign(self._key, hashes.SHA256()))
        pem = serialization.Encoding.PEM
        paths = [self._folder / f"{certificate.serial_number:x}.{end}" for end in ("crt", "key")]
        paths[0].write_bytes(certificate.public_bytes(pem))
        paths[1].write_bytes(
            key.private_bytes(pem, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
        return paths


def device_ca(device):
    """The root of the chain that the device's co-processor holds."""
    return device.folder / "device_ca.pem"


@dataclasses.dataclass
class Request:
    line: str
    path: str
    headers: list
    body: bytes
    tls_version: str = None
    client_name: str = None


class _Handler(http.server.BaseHTTPRequestHandler):
    def _serve(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        request = Request(self.requestline, self.path, self.headers.items(), body)
        if self.server.tls:
            request.tls_version = self.connection.version()
            if certificate := self.connection.getpeercert():
                request.client_name = certificate["subject"][0][0][1]
        self.server.requests.append(request)

        answer = self.server.routes.get(self.path.partition("?")[0], (404, b"Not found"))
        if callable(answer):
            return answer(self.connection)
        status, content = answer if isinstance(answer, tuple) else (200, answer)
        content = content.encode() if isinstance(content, str) else content
        self.send_response(status)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(content)

    do_GET = do_HEAD = do_POST = do_PUT = do_PATCH = do_DELETE = _serve

    def log_message(self, *_):
        pass


class HttpServer(http.server.ThreadingHTTPServer):
    """Serves `routes`, which may be changed meanwhile, and keeps what it was asked in `requests`.

    A route gives a body, (status, body), or a function that gets the socket and answers by itself.
    The device reaches it over Wi-Fi at `url`.
    """

    def __init__(self, routes=None, tls=None):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.routes = dict(routes or {})
        self.tls = tls
        self.requests = []
        self.port = self.server_address[1]
        self.url = f"{'https' if tls else 'http'}://{HOST}:{self.port}"
        threading.Thread(target=self.serve_forever, args=[0.01], daemon=True).start()

    def finish_request(self, connection, address):
        try:
            if self.tls:
                connection = self.tls.wrap_socket(connection, server_side=True)
            with connection:
                super().finish_request(connection, address)
        except OSError:
            pass  # A client may refuse the certificate, or hang up.

    def __exit__(self, *_):
        self.shutdown()
        self.server_close()


def endless_head(connection):
    """A route whose response head never ends: header lines until the client hangs up."""
    connection.sendall(b"HTTP/1.0 200 OK\r\n")
    while True:
        connection.sendall(b"X-Padding: " + b"a" * 100 + b"\r\n")


class Drip:
    """A route that sends `head`, then a `piece` of the body at each `drip()`, until `stop()`.

    The test drips between its steps of virtual time, so that the pace is the device's.
    """

    def __init__(self, head, piece=b"x"):
        self.head = head
        self.piece = piece
        self.connected = threading.Event()
        self._bytes = queue.Queue()

    def __call__(self, connection):
        connection.sendall(self.head)
        self.connected.set()
        while piece := self._bytes.get(timeout=600):
            connection.sendall(piece)

    def drip(self):
        self._bytes.put(self.piece)

    def stop(self):
        self._bytes.put(b"")
