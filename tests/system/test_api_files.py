"""Files over HTTP: the storage and asset routes, and what all uploads have in common."""

import json
import random

import pytest

from ble_central import connect_central
from card_images import make_card
from wifi import join_wifi

CONTENT = random.Random(1).randbytes(200_001)
BAD_REQUEST = (400, "Bad Request")
TIMEOUT = (408, "Upload timeout")
BUNDLE = "/ext/update/bundle.tar"
NAME_SETTINGS = "/ext/apps_data/device_name/settings.json"
PACKAGES = [("update", BUNDLE), ("apps/stage", "/ext/apps_data/js_app_installer/app.tgz")]


ACCESS = "/ext/apps_data/web_server/access.json"
TOKENS = "/ext/apps_data/tokens/access.json"
# A file in each folder that holds credentials or secrets.
SECRETS = [ACCESS, TOKENS, "/ext/apps_data/wifi/settings.json", "/ext/apps_data/mqtt/state.json",
           "/ext/apps_assets/mqtt/device.key", "/ext/apps_data/jsrunner/clock.settings.json"]
PROTECTED = (403, "Path holds credentials or secrets")


def storage(device, method, route, path, body=None, **options):
    return device.api(method, f"storage/{route}", body, query={"path": path}, **options)


def names(device, folder):
    reply = storage(device, "GET", "list", folder, expect=None)
    return [entry["name"] for entry in reply.json.get("list", [])]


def wait_for_file(device, path):
    folder, name = path.rsplit("/", 1)
    device.wait_until(lambda: name in names(device, folder), step_ms=1)


def test_files_go_up_come_down_move_and_disappear(device):
    space = device.api("GET", "storage/status").json
    assert space["used_bytes"] + space["free_bytes"] == space["total_bytes"] > 2**32

    storage(device, "POST", "write", "/ext/a b/é.txt", b"old content")
    storage(device, "POST", "write", "/ext/a b/é.txt", CONTENT)
    device.api("POST", "storage/write", b"tail", query={"path": "/ext/a b/é.txt", "append": 1})
    storage(device, "POST", "write", "/ext/a b/é.txt.gz", b"")
    storage(device, "POST", "mkdir", "/ext/a b/c/d/")
    assert storage(device, "GET", "list", "/ext/a b/").json["list"] == [
        {"type": "file", "name": "é.txt", "size": len(CONTENT) + 4},
        {"type": "file", "name": "é.txt.gz", "size": 0}, {"type": "dir", "name": "c"}]
    assert storage(device, "GET", "list", "/ext/a b/c/d").body == b'{"list":[]}\n'

    def read(expect=200, **headers):
        return storage(device, "GET", "read", "/ext/a b/é.txt", headers=headers, expect=expect)

    whole = read(**{"Accept-Encoding": "gzip"})
    assert whole.body == CONTENT + b"tail"
    assert whole.headers["Content-Disposition"].encode("latin1").decode() == (
        'attachment; filename="é.txt"')
    assert read(206, Range="bytes=10-19").body == CONTENT[10:20]
    read(304, **{"If-None-Match": whole.headers["Etag"]})

    device.api("POST", "storage/rename", query={"path": "/ext/a b/é.txt", "new_path": "/ext/moved"})
    assert device.read("/ext/moved") == CONTENT + b"tail"
    for _ in range(2):
        storage(device, "DELETE", "remove", "/ext/a b")
    assert "a b" not in names(device, "/ext/")


def test_bad_paths_and_parameters_touch_nothing(device):
    device.write("/ext/f", b"kept")
    routes = [("GET", "list"), ("GET", "read"), ("POST", "write"), ("POST", "mkdir"),
              ("DELETE", "remove")]
    for path in ["", "/bkp", "ext/f", "/ext/../bkp", "/ext/d\\..\\f", "/ext/f\0x", "/ext/" + "n" * 251]:
        for method, route in routes:
            assert storage(device, method, route, path, expect=400).error == BAD_REQUEST
        assert device.refusal("POST", "storage/rename",
                              query={"path": "/ext/f", "new_path": path}) == BAD_REQUEST
    for method, target in [
        ("GET", "list?path=/ext/f"), ("GET", "read?path=/ext/missing"),
        ("GET", "read?path=/ext/apps_data"), ("POST", "rename?path=/ext/missing&new_path=/ext/g"),
        ("POST", "write?path=/ext/f&append=2"), ("POST", "write?path=/ext/f&append="),
    ]:
        assert device.refusal(method, f"storage/{target}") == BAD_REQUEST, target
    chunked = storage(device, "POST", "write", "/ext/f", headers={"Transfer-Encoding": "chunked"},
                      expect=400)
    assert chunked.headers["Connection"] == "close"
    assert device.refusal("POST", "storage/write?path=/ext/f/g", b"x") == (
        508, "Failed to open file for writing")
    assert device.read("/ext/f") == b"kept"


def test_assets_stay_in_the_folder_of_their_app(device):
    def upload(app, file):
        return device.refusal("POST", "assets/upload", b"x",
                              query={"application_name": app, "file": file})

    assert upload("my_app", "img/logo.png") == upload("a" * 31, "f" * 64) == (200, None)
    assert device.read("/ext/user_assets/my_app/img/logo.png") == b"x"
    for file in ["", "/img", "img/", "img//a", "a..png", "a b", "a\\b", "f" * 65]:
        assert upload("my_app", file) == BAD_REQUEST, file
    for app in ["", ".", "..", "...", "a/b", "a" * 32]:
        assert upload(app, "f") == BAD_REQUEST, app
        assert device.refusal("DELETE", "assets/upload", query={"application_name": app}) == BAD_REQUEST
    for _ in range(2):
        device.api("DELETE", "assets/upload?application_name=my_app")
    assert names(device, "/ext/user_assets") == ["a" * 31]


def test_an_upload_gets_exactly_one_reply(device):
    def outcome(path, size, sent):
        with device.open_api() as client:
            client.start_upload(path, size, sent)
            device.wait_until(client.has_spoken, step_ms=250)
            reply = client.reply()
            assert client.rest() == b""
            return reply.error

    for size, result, kept in [(3, (200, None), b"abc"), (9, TIMEOUT, b"abcdef")]:
        assert outcome("storage/write?path=/ext/f", size, b"abcdef") == result
        assert device.read("/ext/f") == kept

    for route, file in PACKAGES:
        assert outcome(route, 0, b"") == BAD_REQUEST
        assert outcome(route, 3, b"abcdef") == (413, "Payload Too Large")
        assert device.refusal("POST", route, headers={"Content-Length": 100 * 2**20 + 1})[0] == 413
        assert outcome(route, 100 * 2**20, b"abc") == TIMEOUT
        assert names(device, file.rsplit("/", 1)[0]) == []


def test_a_route_that_blocks_the_server_does_not_time_an_upload_out(device):
    device.set(wifi_dhcp=0, speed=0)
    network = {"ssid": "KelmoLab", "password": "kelmolab", "security": "WPA2",
               "ip_config": {"ip_method": "dhcp"}}
    with device.open_api() as upload, device.open_api() as joiner:
        upload.start_upload("storage/write?path=/ext/f", 10, b"first ")
        joiner.start("POST", "wifi/connect", network)
        device.wait_for_log("Waiting for IP configuration", step_ms=10)
        upload.socket.sendall(b"half")
        device.wait_until(joiner.has_spoken, timeout_ms=60_000, step_ms=500)
        device.set(speed=1)
        assert joiner.reply().error == (400, "DHCP error")
        assert upload.reply().status == 200
    assert device.read("/ext/f") == b"first half"


def test_a_file_in_transit_never_hangs_the_server(device):
    path = "/ext/user_assets/app/f"
    element = {"id": "e", "type": "animation", "path": "f"}
    for file, method, route, body, status in [
        (path, "GET", f"storage/read?path={path}", None, 400),
        (path, "POST", f"storage/write?path={path}", b"x", 508),
        (path, "POST", "storage/rename?path=/ext/user_assets&new_path=/ext/new", None, 400),
        (path, "POST", "audio/play", {"application_name": "app", "path": "f"}, 404),
        (path, "POST", "display/draw", {"application_name": "app", "elements": [element]}, 400),
        ("/ext/log.txt", "POST", "log_dump", None, 508),
        (NAME_SETTINGS, "POST", "name", {"name": "Saved"}, 400),
    ]:
        device.api("DELETE", f"storage/remove?path={file}")
        with device.open_api() as upload:
            upload.start_upload(f"storage/write?path={file}", 2, b"a")
            wait_for_file(device, file)
            device.api(method, route, body, expect=status)
            upload.socket.sendall(b"b")
            assert upload.reply().status == 200


@pytest.mark.parametrize("folder, upload, removal, refusal", [
    ("/ext/pd", "storage/write?path=/ext/pd/b/up", "storage/remove?path=/ext/pd",
     (400, "file is already open")),
    ("/ext/user_assets/app", "assets/upload?application_name=app&file=b/up",
     "assets/upload?application_name=app", (503, "File delete failed")),
])
def test_a_folder_with_a_file_in_transit_is_not_removed_at_all(device, folder, upload, removal,
                                                                refusal):
    def tree():
        return {f"{name}/{inner}" for name in names(device, folder)
                for inner in names(device, f"{folder}/{name}") or [""]}

    for name in ("a", "b/c", "d"):
        device.write(f"{folder}/{name}", name)
    with device.open_api() as transfer:
        transfer.start_upload(upload, 2, b"u")
        wait_for_file(device, f"{folder}/b/up")
        assert device.refusal("DELETE", removal) == refusal
        assert tree() == {"a/", "b/c", "b/up", "d/"}
        assert device.shell(f"storage remove {folder}") == "Storage error: file is already open"
        transfer.socket.sendall(b"p")
        assert transfer.reply().status == 200
    assert device.read(f"{folder}/b/up") == b"up"
    device.api("DELETE", removal)
    assert folder.rsplit("/", 1)[1] not in names(device, folder.rsplit("/", 1)[0])


def test_a_download_that_stands_still_does_not_hang_a_service_that_wants_the_file(device):
    storage(device, "POST", "write", NAME_SETTINGS, bytes(8 * 2**20))  # More than sockets buffer.
    with device.open_api() as download:
        download.start("GET", f"storage/read?path={NAME_SETTINGS}")
        device.wait_until(download.has_spoken)
        assert device.refusal("POST", "name", {"name": "Saved"}) == (400, "Failed to save name")
    device.wait_until(lambda: device.refusal("POST", "name", {"name": "Saved"}) == (200, None))


def test_a_client_that_asks_before_it_sends_its_body_is_invited_or_refused(device):
    def ask(client, target):
        client.start("POST", target, headers={"Content-Length": 12, "Expect": "100-continue"})

    for target in ["storage/write?path=/ext/f", "name"]:
        with device.open_api() as client:
            ask(client, target)
            assert client.socket.recv(100) == b"HTTP/1.1 100 Continue\r\n\r\n"
            client.socket.sendall(b'{"name":"A"}')
            assert client.reply().status == 200
    with device.open_api() as client:
        ask(client, "storage/write?path=/bkp/f")
        assert client.reply().error == BAD_REQUEST


def test_overlapping_packages_leave_the_server_at_its_priority(device):
    def priority():
        with device.open_shell() as shell:
            row = next(line for line in shell.run("top 0").splitlines() if "WebSrv" in line)
        return int(row.split()[3])

    normal = priority()
    with device.open_api() as first, device.open_api() as second:
        for client, (route, file) in zip([first, second], PACKAGES):
            client.start_upload(route, 100, b"abc")
            wait_for_file(device, file)
        assert device.refusal("POST", "update", b"rival") == (
            508, "Failed to save update package (file init error).")
        assert priority() == normal - 1 and names(device, "/ext/update") == ["bundle.tar"]
        first.close()
        device.wait_until(lambda: not names(device, "/ext/update"))
    device.wait_until(lambda: priority() == normal)


@pytest.mark.parametrize("route, text", [
    ("storage/write?path=/ext/f", "Failed to write file chunk"),
    ("update", "Failed to save update package (write error)."),
])
def test_a_card_that_is_full_or_fails_at_the_close_is_no_success(make_device, tmp_path, route, text):
    make_card(tmp_path / "device0" / "card.img", 16, (4, 4))
    device = make_device()
    assert device.refusal("POST", route, bytes(4 * 2**20)) == (508, text)

    device.api("DELETE", "storage/remove?path=/ext/f")
    with device.open_api() as client:
        client.start_upload(route, 2, b"a")
        wait_for_file(device, BUNDLE if route == "update" else "/ext/f")
        device.set(card_fault="crc")
        client.socket.sendall(b"b")
        assert client.reply().error == (508, text)


# Over Wi-Fi


def test_over_wifi_no_route_and_no_spelling_reaches_a_secret(device):
    device.write(SECRETS[4], "-----BEGIN PRIVATE KEY-----")
    device.write(SECRETS[5], '{"version": 1, "values": {"api_key": "sensitive"}}')
    join_wifi(device)
    device.api("POST", "access", query={"mode": "key", "key": "0042"})
    token = device.api("POST", "access/tokens", {"name": "script"}).json["token"]
    wifi = {"port": "wifi_http", "headers": {"X-API-Token": token}}
    stored = {path: device.read(path) for path in SECRETS}

    def refusal(method, route, **query):
        return device.api(method, f"storage/{route}", b"x", query=query, expect=None, **wifi).error

    # The card takes each of these for the access file; over USB they all read it.
    for path in [ACCESS, "/ext/Apps_Data/WEB_SERVER/Access.Json",
                 "/ext//apps_data\\web_server//access.json", "/ext/apps_data/web_server. /access.json."]:
        assert storage(device, "GET", "read", path).body == stored[ACCESS], path
        assert refusal("GET", "read", path=path) == PROTECTED, path
        assert refusal("POST", "write", path=path) == PROTECTED, path
    # These it refuses anyway.
    for path in ["/ext/apps_data/./web_server/access.json", "/ext/apps_data/a/../web_server/access.json"]:
        assert refusal("GET", "read", path=path) == BAD_REQUEST, path

    device.write("/ext/in.txt", "in")
    for path in SECRETS:
        folder = path.rsplit("/", 1)[0]
        for method, route, query in [
                ("GET", "read", {"path": path}), ("GET", "list", {"path": folder}),
                ("POST", "write", {"path": path, "append": 1}), ("POST", "mkdir", {"path": folder}),
                ("POST", "mkdir", {"path": folder + "/x"}), ("DELETE", "remove", {"path": path}),
                ("POST", "rename", {"path": path, "new_path": "/ext/out.txt"}),
                ("POST", "rename", {"path": "/ext/in.txt", "new_path": path}),
                ("POST", "rename", {"path": "/ext/in.txt", "new_path": folder + "/in.txt"})]:
            assert refusal(method, route, **query) == PROTECTED, (route, query)
    # Nor may a folder that holds them move or go.
    for folder in ["/ext/apps_data", "/ext/APPS_ASSETS/", "/ext"]:
        assert refusal("DELETE", "remove", path=folder) == PROTECTED, folder
        assert refusal("POST", "rename", path=folder, new_path="/ext/x") == PROTECTED, folder

    after = {path: device.read(path) for path in SECRETS}
    # The token's last use may have reached its file meanwhile.
    assert [entry["short_id"] for entry in json.loads(after.pop(TOKENS))["tokens"]] == [token[:8]]
    assert after == {path: stored[path] for path in after}
    assert device.read("/ext/in.txt") == b"in" and "out.txt" not in names(device, "/ext")

    # All else stays the token's, and the owner keeps all over BLE.
    device.api("POST", "storage/write", b"note", query={"path": "/ext/apps_data/n/a.txt"}, **wifi)
    device.api("POST", "storage/rename", query={"path": "/ext/apps_data/n/a.txt",
                                                "new_path": "/ext/apps_data/n/b.txt"}, **wifi)
    assert storage(device, "GET", "read", "/ext/apps_data/n/b.txt", **wifi).body == b"note"
    assert storage(device, "GET", "list", "/ext/apps_data", **wifi).json["list"]
    storage(device, "DELETE", "remove", "/ext/apps_data/n", **wifi)
    central = connect_central(device)
    assert central.request("GET", f"/api/storage/read?path={ACCESS}") == (200, stored[ACCESS])
