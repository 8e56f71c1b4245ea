"""Firmware updates, the boot path into the updater stage, the factory reset and `tar`."""

import io
import json
import re
import subprocess
import tarfile
import threading

import pytest

from ble_central import connect_central
from card_images import make_card
from device import BUILD, ROOT
from owner import Owner
from servers import Drip
from smart_home import Controller
from updates import (NEW_CONTENT, NEW_FILE, STAGE, VERSION, UpdateServer, make_bundle, make_files,
                     update_bundle, update_status, when_allowed)
from wifi import restart_and_rejoin

OWN_FILE = "/ext/user_assets/diary.txt"
POINTER = "/ext/.sys_update.txt"
DIRECTORY, BUNDLE, STAGING = "/ext/update/directory.json", "/ext/update/bundle.tar", "/ext/update/staging"
MINUTE = 60_000


@pytest.fixture
def server(device, tmp_path):
    device.write(OWN_FILE, "mine")
    with UpdateServer(device, tmp_path) as server:
        yield server


def stage(device):
    return device.state()["updater_stage"]


def exists(device, path):
    return "not exist" not in device.shell(f"storage stat {path}")


def wait_for_restart(device, boots):
    device.wait_until(lambda: device.boots() > boots, timeout_ms=30_000, step_ms=50)


def assert_installs(device, boots):
    wait_for_restart(device, boots)
    assert stage(device)["installed"] == 1
    assert (device.folder / "updater-stage.bin").read_bytes() == STAGE
    assert device.read(NEW_FILE) == NEW_CONTENT
    assert not exists(device, POINTER)


def assert_nothing_left(device, paths=(BUNDLE, STAGING)):
    for path in paths:
        assert not exists(device, path), path


def assert_boots_unharmed(device):
    device.power_cut()
    assert stage(device)["starts"] == 0
    assert device.read(OWN_FILE) == b"mine"


def install(device, **options):
    return device.api("POST", "update/install", query={"version": VERSION}, **options)


def outcome(device):
    device.wait_until(lambda: update_status(device)["install"]["event"] == "session_stop")
    return update_status(device)["install"]["status"]


def shows_failure(device):
    device.advance(100)
    return any(map(Owner(device).sees, ["Update failed", "Download failed"]))


def held_download(bundle, sent_first):
    """A route that trickles on after `sent_first` bytes, and the event that lets the rest go."""
    release = threading.Event()

    def route(connection):
        connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(bundle))
        connection.sendall(bundle[:sent_first])
        position = sent_first
        while not release.wait(0.01) and position < len(bundle) - 1:
            connection.sendall(bundle[position:(position := position + 1)])
        connection.sendall(bundle[position:])

    return route, release


def test_an_update_goes_from_the_tool_through_the_server_to_the_stage(device, server, tmp_path):
    resource = tmp_path / "ext" / NEW_FILE.removeprefix("/ext/")
    resource.parent.mkdir(parents=True)
    resource.write_bytes(NEW_CONTENT)
    (tmp_path / "stage").write_bytes(STAGE)
    subprocess.run([ROOT / "tools" / "update_bundle.py", "release", "www", "--version", VERSION,
                    "--url", server.url, "--changelog", "Faster", "--resources", "ext",
                    "--stage", "stage"], cwd=tmp_path, check=True)
    server.routes = {f"/{path.name}": path.read_bytes() for path in (tmp_path / "www").iterdir()}

    assert install(device, expect=400).json["error_code"] == "not_available"
    assert server.check() == {"available_version": VERSION, "event": "stop", "status": "available"}
    changelog = device.api("GET", "update/changelog", query={"version": VERSION})
    assert changelog.json == {"changelog": "Faster"}
    other = device.api("POST", "update/install", query={"version": "3"}, expect=400)
    assert other.json["error_code"] == "version_mismatch"

    boots = device.boots()
    install(device)
    assert_installs(device, boots)
    assert device.read(OWN_FILE) == b"mine"


def test_a_check_finds_nothing_in_the_running_version_and_fails_on_nonsense(device, server):
    offer = server.routes["/directory.json"]
    for nonsense in [(404, offer), "", "<html>", offer + " " * 3_000_000]:
        server.routes["/directory.json"] = nonsense
        assert server.check()["status"] == "failure"
        assert_nothing_left(device, [DIRECTORY])

    running = device.api("GET", "status").json["firmware"]["commit_hash"].removesuffix("-dirty")
    server.offer(b"", version=running)
    assert server.check()["status"] == "not_available"


def test_an_uploaded_bundle_is_installed(device):
    when_allowed(device)
    assert device.api("POST", "update", b"junk" * 500, expect=400).json == {
        "error": "Update bundle unpack failed: Failed to unpack tar file"}
    assert_nothing_left(device)
    device.api("POST", "update", make_bundle())
    assert_installs(device, 1)


@pytest.mark.parametrize("way", ["install", "install_tar", "install_web"])
def test_the_shell_installs_from(device, server, way):
    source, complaint = {
        "install": ("/ext/u/update.json", "Update preparation failed: Manifest not found"),
        "install_tar": ("/ext/u.tgz", "Update unpack TAR failed: Failed to open tar file"),
        "install_web": (f"{server.url}/update.tgz",
                        "Download failed: Failed to download update bundle"),
    }[way]
    assert device.shell(f"update {way} {source}x").endswith(complaint)

    if way != "install_web":
        device.write("/ext/u.tgz", make_bundle())
        assert device.shell("tar x /ext/u.tgz /ext/u").endswith("RET: 0")
    boots = device.boots()
    with device.open_shell() as shell:
        shell.start(f"update {way} {source}")
        shell.read_until(b"Update preparation successful, rebooting...\r\n")
    assert_installs(device, boots)


def test_each_fault_has_its_status_and_its_screen(device, server):
    good = make_bundle()

    def cut(connection):
        connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(good) + good[:999])

    reasons = {
        "sha_mismatch": "SHA256 checksum verification failed",
        "download_failure": "Cannot download file",
        "unpack_archive_unpack_failure": "Failed to unpack tar file",
        "install_manifest_not_found": "Manifest not found",
        "install_manifest_invalid": "Failed to validate manifest",
        "install_security_mismatch": "Bundle security mismatch",
    }
    for offered, served, status in [
        (good, good + b"\0", "sha_mismatch"),
        (good, cut, "download_failure"),
        (good[:50_000], None, "unpack_archive_unpack_failure"),
        (update_bundle.bundle({"other.json": b"{}"}), None, "install_manifest_not_found"),
        (make_bundle(target=18), None, "install_manifest_invalid"),
        (make_bundle(updater_stage_crc32=1), None, "install_manifest_invalid"),
        (make_bundle(update_name="x" * 2000), None, "install_manifest_invalid"),
        (make_bundle(security_flags=2), None, "install_security_mismatch"),
    ]:
        server.offer(offered)
        server.routes["/update.tgz"] = served or offered
        server.check()
        install(device)
        assert outcome(device) == status
        assert_nothing_left(device)
        assert shows_failure(device) and Owner(device).sees(reasons[status]), status
        device.key("back")
        assert not shows_failure(device)
    assert not exists(device, POINTER)

    install(device)
    outcome(device)
    device.key("ok")
    assert shows_failure(device)
    device.advance(4000)
    assert not shows_failure(device)
    assert device.app() == "Power On", "the keys did not get through to the welcome"
    assert_boots_unharmed(device)


def test_a_long_changelog_is_cut_and_a_digest_in_capitals_matches(device, server):
    bundle = server.routes["/update.tgz"]
    # 250,000 bytes, in a directory within its limit of 256 KiB, with a character across 16 KiB.
    start = ("Brighter, with \"quotes\", a \\, \x01\x1f\t\n, é and ✓. " * 200).encode()
    start = start.ljust(16 * 1024 - 1, b"a")
    changelog = (start + "✓".encode()).ljust(250_000, b"b").decode()
    directory = json.loads(update_bundle.directory(VERSION, f"{server.url}/update.tgz", bundle,
                                                   changelog=changelog))
    file = directory["channels"][0]["versions"][0]["files"][0]
    file["sha256"] = file["sha256"].upper()
    server.routes["/directory.json"] = json.dumps(directory, ensure_ascii=False)
    assert len(server.routes["/directory.json"].encode()) < 256 * 1024

    assert server.check()["status"] == "available"
    reply = device.api("GET", "update/changelog", query={"version": VERSION})
    # At most 16 KiB of it, and no part of a character.
    assert reply.json == {"changelog": start.decode()}
    boots = device.boots()
    install(device)
    assert_installs(device, boots)


def drip_until(device, drip, is_over, count=15, pause_ms=4000):
    """A piece every 4 s, never long enough apart for the device to call the server idle."""
    device.wait_until(drip.connected.is_set, step_ms=1)
    for _ in range(count):
        drip.drip()
        device.advance(pause_ms)
        if is_over():
            break
    drip.stop()


def test_a_server_that_drips_fails_the_check_and_the_download(device):
    server = UpdateServer(device)
    offer = server.routes["/directory.json"]
    server.routes["/directory.json"] = drip = Drip(b"HTTP/1.0 200 OK\r\nContent-Length: 900\r\n\r\n")
    device.api("POST", "update/check")
    assert device.api("POST", "update/check", expect=409)
    drip_until(device, drip, lambda: update_status(device)["check"]["event"] == "stop")
    assert update_status(device)["check"]["status"] == "failure"
    server.routes["/directory.json"] = offer
    assert server.check()["status"] == "available"

    bundle = server.routes["/update.tgz"]
    server.routes["/update.tgz"] = drip = Drip(
        b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(bundle))
    install(device)
    drip_until(device, drip, lambda: update_status(device)["install"]["event"] == "session_stop")
    assert outcome(device) == "download_failure"
    assert device.console().count("Transfer too slow") == 2
    assert_nothing_left(device)
    server.shutdown()


@pytest.mark.parametrize("piece, pause_ms", [(1024, 3000), (64 * 1024, 100)])
def test_a_directory_that_never_ends_fails_the_check_and_leaves_nothing(device, piece, pause_ms):
    """A body without a length, faster than the least rate of 8 KiB in 30 s, or much faster."""
    server = UpdateServer(device)
    server.routes["/directory.json"] = drip = Drip(b"HTTP/1.0 200 OK\r\n\r\n", piece=b" " * piece)
    device.api("POST", "update/check")
    # Twice the most that a directory may hold, and a little more.
    drip_until(device, drip, lambda: update_status(device)["check"]["event"] == "stop",
               count=2 * 256 * 1024 // piece + 2, pause_ms=pause_ms)
    assert update_status(device)["check"] == {"available_version": "", "event": "stop",
                                              "status": "failure"}
    assert device.console().count("File too large") == 1
    assert_nothing_left(device, [DIRECTORY])
    server.shutdown()


def test_back_and_the_api_abort_a_download(device, server):
    bundle = make_bundle()
    server.routes["/update.tgz"], _ = held_download(bundle, 200_000)
    server.check()
    for abort in [lambda: device.key("back"), lambda: device.api("POST", "update/abort_download")]:
        install(device)
        device.wait_until(lambda: (status := update_status(device)["install"])["status"] == "busy"
                          and status["download"]["total_bytes"] == len(bundle))
        Owner(device).wait_for("To cancel update press", step_ms=10)
        assert install(device, expect=409).json["error_code"] == "busy"
        # The download goes to the file that an upload would replace, so none may begin.
        with device.open_api() as rival:
            rival.start_upload("update", 100, b"")
            device.wait_until(rival.has_spoken, step_ms=250)
            assert rival.reply().error == (400, "Update not allowed: Operation already in progress")
        assert device.shell("factory_reset") == (
            "Factory reset is not allowed: Operation already in progress")
        abort()
        assert outcome(device) == "download_abort"
        assert not shows_failure(device) and not Owner(device).sees("Downloading")


def test_the_battery_must_have_40_percent_unless_a_developer_is_on_the_cable(device):
    def allowed_at(percent):
        device.set(battery=percent)
        device.power_cut()
        device.advance(1500)
        charge = device.api("GET", "status").json["power"]["battery_charge"]
        return charge, update_status(device)["install"]["is_allowed"]

    # The first reading after a start comes in steps of 5 %.
    assert (allowed_at(40), allowed_at(35)) == ((40, True), (35, False))
    assert device.shell("update install /bkp/recovery/update.json").endswith(
        "Update not allowed: Battery level too low")
    assert device.api("POST", "update", make_bundle(), expect=400).json == {
        "error": "Update not allowed: Battery level too low"}
    device.shell("sysctl debug 1")
    assert update_status(device)["install"]["is_allowed"]


def test_a_full_card_fails_the_update_and_harms_nothing(make_device, tmp_path):
    make_card(tmp_path / "device0" / "card.img", 16, (4, 8))
    device = make_device()
    device.write("/ext/assets.tar", (BUILD / "card_root/bkp/recovery/resources.tar").read_bytes())
    assert device.shell("tar x /ext/assets.tar /ext/").endswith("RET: 0")
    device.write(OWN_FILE, "mine")

    with UpdateServer(device, tmp_path) as server:
        for resources, status in [(bytes(5_000_000), "unpack_archive_unpack_failure"),
                                  (NEW_CONTENT * 15, "download_failure")]:
            files = update_bundle.update_files(VERSION, {"updater_resources": resources})
            server.offer(update_bundle.bundle(files))
            assert server.check()["status"] == "available"
            install(device)
            assert outcome(device) == status
            assert_nothing_left(device)
            assert shows_failure(device)
    assert_boots_unharmed(device)


def test_a_power_cut_in_any_step_leaves_a_device_that_can_try_again(device, server):
    device.shell("sysctl debug 1")  # For the steps' log lines.
    restart_and_rejoin(device)

    # The last moment is the one at which the stage runs.
    def logged(line):
        before = device.console().count(line)
        return lambda: device.console().count(line) > before

    for moment in ["[FetchLoader] Status", "Verifying SHA256", "Creating staging directory",
                   "Setting up session config", None]:
        when_allowed(device)
        assert server.check()["status"] == "available"
        has_come = logged(moment) if moment else lambda: stage(device)["starts"]
        device.set(speed=0)
        with device.open_api() as api:
            api.start("POST", "update/install", query={"version": VERSION})
            device.wait_until(has_come, timeout_ms=60_000, step_ms=2)
        restart_and_rejoin(device)
        device.set(speed=1)
        assert stage(device)["installed"] == 0, moment
        assert device.read(OWN_FILE) == b"mine"

    when_allowed(device)
    server.check()
    boots = device.boots()
    install(device)
    assert_installs(device, boots)


def test_it_updates_by_itself_only_in_the_window_and_never_under_the_timer(device, tmp_path):
    def set_clock(local_time):
        device.shell(f"date 2027-01-15T{local_time}:00-05:00")

    def wait_for_request(path, count):
        device.wait_until(lambda: requests(path) == count, timeout_ms=2 * MINUTE, step_ms=500)

    def requests(path):
        return [request.path for request in server.requests].count(path)

    def run_timer(running):
        smart_home.switch(running)
        device.wait_until(lambda: (device.state()["lights"]["preset"] != "off") == running)
        device.advance(2000)

    device.pass_welcome()
    with UpdateServer(device, tmp_path, check_startup_interval=MINUTE,
                      autoupdate_attempt_delay=MINUTE) as server:
        smart_home = Controller(device).commission()
        server.routes["/update.tgz"], release = held_download(make_bundle(), 1000)
        set_clock("01:50")
        wait_for_request("/directory.json", 1)
        device.wait_until(lambda: update_status(device)["check"]["status"] == "available")
        device.advance(MINUTE)

        run_timer(True)
        set_clock("02:00")
        device.advance(MINUTE)
        assert update_status(device)["install"]["event"] == "none"

        # A timer that is started during the download still holds the restart back.
        run_timer(False)
        wait_for_request("/update.tgz", 1)
        run_timer(True)
        assert "UpdateUi" in device.shell("top 0")
        release.set()
        assert outcome(device) == "ok"
        assert "installation aborted, paused by user" in device.console()
        assert "UpdateUi" not in device.shell("top 0")

        boots = device.boots()
        run_timer(False)
        wait_for_request("/update.tgz", 2)
        assert_installs(device, boots)


def boot_into_update(device):
    assert device.stop() == 0
    with (device.folder / "backup_sram.bin").open("r+b") as record:
        record.seek(12)
        record.write(b"\1")
    device.start()


def test_the_boot_path_starts_a_sound_stage_and_otherwise_boots_normally(device):
    largest = (STAGE * 105)[:2 << 20]
    device.write("/ext/u/stage.bin", STAGE)
    device.write("/ext/u/largest.bin", largest)
    device.write("/ext/u/larger.bin", largest + b"!")

    def manifest(content=STAGE, size=0, **keys):
        return make_files(content, **keys)["update.json"].ljust(size)

    path = "/ext/u/update.json"
    for pointer, text, started in [
        (None, manifest(), None),
        (path, manifest(size=2047), STAGE),
        (path, manifest(size=2048), None),
        (path, b"{", None),
        (path, manifest(STAGE + b"!"), None),
        (path, manifest(updater_stage=""), None),
        (path, manifest(largest, updater_stage="largest.bin"), largest),
        (path, manifest(largest + b"!", updater_stage="larger.bin"), None),
        ("1:/u".ljust(244, "/") + "update.json", manifest(), STAGE),
        ("1:/u".ljust(245, "/") + "update.json", manifest(), None),
    ]:
        device.write(path, text)
        if pointer:
            device.write(POINTER, pointer)
        boot_into_update(device)
        assert (device.state()["resets"], stage(device)["starts"]) == (1, started is not None), text
        assert not started or (device.folder / "updater-stage.bin").read_bytes() == started


def factory_reset(device, options=""):
    boots = when_allowed(device).boots()
    with device.open_shell() as shell:
        shell.start(f"factory_reset {options}".strip())
        shell.read_until(b"y/n\r\n")
        shell.send("?y")
        report = shell.read_until(b"device will reboot...\r\n").decode()
    wait_for_restart(device, boots)
    return report


def files_on(device, folder):
    return set(re.findall(r"\[F\] (.*)", device.shell(f"storage tree {folder}")))


def test_after_a_factory_reset_the_device_is_as_new(device):
    assets = files_on(device, "/ext/apps_assets")
    name = device.api("GET", "name").json
    device.pass_welcome()
    controller = Controller(device).commission()
    connect_central(device)
    device.api("POST", "ble/disable")
    device.api("POST", "name", {"name": "Mine"})
    device.write(OWN_FILE, "mine")
    device.shell("storage remove /ext/apps_assets/shared/fonts/kelmo_regular_5.font")
    device.shell("sysctl debug 1")

    assert device.shell("factory_reset -x").startswith("Unknown argument: -x\nUsage: factory_reset")
    with device.open_shell() as shell:
        shell.start("factory_reset")
        shell.send("n")
        assert shell.finish().endswith("Cancelled")
    assert device.read(OWN_FILE) == b"mine"

    report = factory_reset(device)
    assert "BLE pairing reset done" in report
    assert not device.state()["ble"]["paired"], "although the radio was off"
    assert len(assets) > 100 and files_on(device, "/ext/apps_assets") == assets
    assert not exists(device, OWN_FILE)
    assert device.api("GET", "name").json == name
    assert controller.state()["fabrics"] == 0
    assert "917_probe" not in device.shell("update")
    device.wait_for_log("Waiting for the first key", count=2, step_ms=100)


def test_a_reset_for_shipping_switches_off_when_the_cable_goes(device):
    device.wait_until(lambda: device.api("POST", "ble/enable", expect=None).status == 200)
    device.set(ble="failing")
    assert "BLE pairing reset failed" in factory_reset(device, "--shipping-mode")
    device.set(usb=0)
    device.wait_until(lambda: device.state()["cpu"] == "off", step_ms=200)


def test_tar_packs_a_folder_without_its_own_archive_and_unpacks_it(device):
    files = {"a.txt": b"abc", "sub/b.bin": STAGE}
    for name, content in files.items():
        device.write(f"/ext/d/{name}", content)
    assert re.search(r"Compression success in \d+ ms \nRET: 0$",
                     device.shell('tar c "/ext/d/my d.tar" /ext/d'))
    with tarfile.open(fileobj=io.BytesIO(device.read("/ext/d/my d.tar"))) as archive:
        assert {e.name: archive.extractfile(e).read() for e in archive if e.isfile()} == files

    assert device.shell('tar x "/ext/d/my d.tar" /ext/e/f').endswith("RET: 0")
    assert device.read("/ext/e/f/sub/b.bin") == STAGE

    for arguments, complaint in [
        ("x /ext/d/a.txt /ext", "'/ext' must start with"),
        ("c /data/a.tar /ext/d", "'/data/a.tar' must start with"),
        ("c /ext/a.tar /ext/none", "does not exist: /ext/none"),
        ("c /bkp/a.tar /ext/d", "Failed to open archive for writing"),
        ("x /ext/none /ext/e", "Failed to open archive for reading"),
        ("x /ext/d/sub/b.bin /ext/e", "Decompression failed"),
    ]:
        output = device.shell(f"tar {arguments}")
        assert complaint in output and output.endswith("RET: 1")
    assert device.shell("tar z /ext/a /ext/b").startswith("Usage:")
