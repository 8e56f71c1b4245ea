"""The card and the command `storage`."""

import hashlib
import io
import random
import re
import tarfile

import pytest

from card_images import check_volume, make_card
from device import BUILD
from wifi import join_wifi

NOT_READY = "Storage error: filesystem not ready"
CONTENT = random.Random(1).randbytes(70_001)


@pytest.fixture
def device_with_card(make_device, tmp_path):
    def make(*layout, options=()):
        make_card(tmp_path / "device0" / "card.img", *layout)
        return make_device(*options)

    return make


def answer(shell, command, keys):
    shell.start(command)
    shell.read_until(b"(y/n)?\r\n")
    shell.send(keys)


def start_mkfs(device):
    device.shell("sysctl debug 1")
    device.shell("sysctl storage_bkp_unlock 1")
    shell = device.open_shell()
    answer(shell, "storage mkfs /", "y")
    return shell


def use_volume(device, volume):
    device.write(f"{volume}/t/d/long name.bin", CONTENT)
    device.write(f"{volume}/t/old", b"old")
    for command in ("copy {0}/t/d {0}/t/copy", 'rename "{0}/t/copy/long name.bin" {0}/t/old',
                    "rename {0}/t/d {0}/t/moved", "remove {0}/t/copy"):
        assert device.shell("storage " + command.format(volume)) == ""
    assert device.read(f"{volume}/t/old") == CONTENT


def test_commands_print_what_host_tools_parse(device):
    device.write("/ext/t/d/a b", CONTENT)
    device.write("/ext/t/text", b"hi\0there")
    longest = "n" * 255
    device.write(f"/ext/n/{longest}", b"x")
    for command, output in {
        "list /": "\t[D] bkp\n\t[D] ext",
        "mkdir /ext/t/d/none": "",
        "list /ext/t/d/none": "\tEmpty",
        "list /ext/t": "\t[D] d\n\t[F] text 8b",
        "list /ext/n": f"\t[F] {longest} 1b",
        "tree /ext/t/d": "\t[F] /ext/t/d/a b 70001b\n\t[D] /ext/t/d/none",
        "read /ext/t/text": "Size: 8\nhi\0there",
        'md5 "/ext/t/d/a b"': hashlib.md5(CONTENT).hexdigest(),
        "stat /ext/t": "Directory",
        "stat /ext/t/text": "File, size: 8b",
        "stat /ext/none": "Storage error: file/dir not exist",
        "tree /ext/none": "Storage error: file/dir not exist",
        "mkdir /bkp/d": "Storage error: access denied",
        "copy /ext/t/text /ext/t/text": "Storage error: file/dir already exist",
        "format /ext/t": "Storage error: invalid name/path",
        "format /data": "Storage error: invalid name/path",
        "timestamp /nowhere": "Invalid arguments",
    }.items():
        assert device.shell(f"storage {command}") == output, command

    assert re.fullmatch(r"Storage, read-only, 26\d{4}KiB total, \d+KiB free",
                        device.shell("storage stat /bkp"))
    assert re.fullmatch(r"Label: \nType: EXFAT\nTotal: 343\d{5}KiB\nFree: \d+KiB\nUsed: \d+KiB\n"
                        r"ID: 4bKS SIM08 v1\.2\nSN: 51a7e5 03/2025", device.shell("storage info /ext"))
    for command in ("list", "frobnicate /ext", "copy /ext/t", "write_chunk /ext/a x", "mkfs /"):
        usage = device.shell(f"storage {command}")
        assert usage.startswith("Usage:\n") and "mkfs" not in usage, command


def test_typed_text_is_appended_and_chunks_wait_for_the_host(device):
    device.write("/ext/a", b"<")
    with device.open_shell() as shell:
        shell.start("storage write /ext/a")
        shell.read_until(b"Ctrl+C.\r\n")
        shell.send("x" * 600)
        assert shell.interrupt() == "x" * 600

        for block, pieces in ((250, [250, 250, 101]), (4_000_000_000, [601])):
            shell.start(f"storage read_chunks /ext/a {block}")
            assert shell.read_until(b"\r\n") == b"Size: 601"
            received = b""
            for size in pieces:
                assert shell.read_until(b"\r\nReady?\r\n") == b""
                shell.send(".")
                received += shell.read_exactly(size)
            assert (received, shell.finish()) == (b"<" + b"x" * 600, "")


def test_an_archive_is_extracted(device):
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w:gz", format=tarfile.USTAR_FORMAT) as tar:
        member = tarfile.TarInfo("file")
        member.size = len(CONTENT)
        tar.addfile(member, io.BytesIO(CONTENT))
    device.write("/ext/a.tgz", archive.getvalue())
    output = device.shell("storage extract /ext/a.tgz /ext/new/folder")
    assert output.startswith("Unpacking to /ext/new/folder\n\tF file\nDecompression success in ")
    assert device.read("/ext/new/folder/file") == CONTENT


def test_a_blank_card_gets_two_volumes_that_stay_clean(device_with_card):
    device = device_with_card(8192)
    assert device.shell("storage list /ext") == NOT_READY
    assert "Backup mount failed: not ready" in device.console()
    with start_mkfs(device) as shell:
        shell.read_until(b"Filesystem was successfully created.\r\nRebooting...")
    device.wait_for_boot(2)

    device.shell("sysctl debug 1")
    device.shell("sysctl storage_bkp_unlock 1")
    for volume in ("/bkp", "/ext"):
        use_volume(device, volume)
    device.stop()
    for index in (0, 1):
        assert "clean" in check_volume(device.folder / "card.img", index)


def test_formatting_asks_first_and_leaves_a_clean_volume(device):
    device.write("/ext/a", b"a")
    with device.open_shell() as shell:
        answer(shell, "storage format /ext", "xn")
        assert (shell.finish(), device.read("/ext/a")) == ("Cancelled.", b"a")
        answer(shell, "storage format /ext/", "Y")
        assert shell.finish().endswith("Partition was successfully formatted.")
    assert device.shell("storage info /ext").startswith("Label: Korvel SD\nType: EXFAT\n")
    assert "not exist" in device.shell("storage stat /ext/a")
    use_volume(device, "/ext")
    device.stop()
    assert "clean" in check_volume(device.folder / "card.img", 1)


def test_a_small_volume_that_never_mounted_is_formatted_as_fat(device_with_card):
    device = device_with_card(1024, (600, 100))
    with device.open_shell() as shell:
        answer(shell, "storage format /ext", "y")
        shell.finish()
    assert device.shell("storage info /ext").startswith("Label: KORVEL SD\nType: FAT16\n")
    use_volume(device, "/ext")

    # FAT knows an entry by its short alias too.
    device.write("/ext/long_folder/long_name.bin", b"kept")
    for command, output in {
        "rename /ext/long_f~1/LONG_N~1.BIN /ext/long_folder/long_name.bin": "",
        "rename /ext/long_folder/long_name.bin /ext/long_folder/long_n~1.bin": "",
        "rename /ext/long_folder /ext/LONG_F~1/inside": "Storage error: invalid name/path",
        "copy /ext/LONG_F~1/LONG_N~1.BIN /ext/no~alias": "",
    }.items():
        assert device.shell(f"storage {command}") == output, command
        assert device.read("/ext/long_folder/long_name.bin") == b"kept", command


def test_over_wifi_no_short_alias_leads_to_a_secret(device_with_card):
    device = device_with_card(1024, (100, 600))
    with device.open_shell() as shell:
        answer(shell, "storage format /ext", "y")
        shell.finish()
    assert "Type: FAT" in device.shell("storage info /ext")
    join_wifi(device)
    device.api("POST", "access", query={"mode": "enabled"})

    secret = "/ext/apps_data/web_server/access.json"
    for alias in ["/ext/APPS_D~1/WEB_SE~1/ACCESS~1.JSO", "/ext/apps_data/web_se~1/access.json"]:
        query = {"query": {"path": alias}, "expect": None}
        assert device.api("GET", "storage/read", **query).body == device.read(secret), alias
        reply = device.api("GET", "storage/read", port="wifi_http", **query)
        assert reply.error == (403, "Path holds credentials or secrets"), alias
        query["query"] |= {"new_path": "/ext/out"}
        reply = device.api("POST", "storage/rename", port="wifi_http", **query)
        assert reply.error == (403, "Path holds credentials or secrets"), alias


@pytest.mark.parametrize("kind, size_mib", [("emmc", 4096), ("emmc", 512), ("sd", 4096), ("sd", 512)])
def test_volumes_made_by_linux_work_on_every_kind_of_card(device_with_card, kind, size_mib):
    device = device_with_card(size_mib, (64, size_mib - 65), options=("--card", kind))
    assert device.shell("storage info /ext").startswith("Label: LINUX1\nType: EXFAT\n")
    assert ("trying SD card" in device.console()) == (kind == "sd")
    use_volume(device, "/ext")
    device.stop()
    assert "clean" in check_volume(device.folder / "card.img", 1)


@pytest.mark.parametrize("volumes, options, complaint, backup_works", [
    ((), ("--card", "none"), "Storage bsp init failed: 32", False),
    ((600, 100), (), "too big, probably old partition table, size: 59", False),
    ((64,), (), "External mount failed: not ready", True),
])
def test_an_unusable_card_is_reported(device_with_card, volumes, options, complaint, backup_works):
    device = device_with_card(1024, volumes, options=options)
    assert device.shell("storage list /ext") == NOT_READY
    assert device.shell("storage list /bkp") == ("\tEmpty" if backup_works else NOT_READY)
    assert complaint in device.console()


def test_a_card_too_small_for_two_partitions_is_left_alone(device_with_card):
    device = device_with_card(256, (64, 64))
    device.write("/ext/a", b"kept")
    with start_mkfs(device) as shell:
        assert shell.finish().endswith("Storage error: internal error")
    device.restart_simulator()
    assert device.read("/ext/a") == b"kept"


def test_a_full_volume_and_a_failing_transfer_print_errors(device_with_card):
    device = device_with_card(128, (8, 3))
    piece = bytes(1024)
    device.write("/ext/a", piece)
    free_kib = int(re.search(r"(\d+)KiB free", device.shell("storage stat /ext"))[1])
    device.write("/ext/ballast", piece * free_kib)
    # What follows the failed write must not reach the shell.
    harmful = piece + b"storage remove /ext/a\r" * 100
    with pytest.raises(OSError, match="access denied"):
        device.write("/ext/b", harmful)

    with device.open_shell() as shell:
        shell.start("storage write /ext/b")
        shell.send(harmful)
        assert "Storage error: access denied" in shell.interrupt()

        shell.start("storage read_chunks /ext/ballast 4096")
        shell.read_until(b"Ready?\r\n")
        device.set(card_fault="crc")
        shell.send(".")
        assert shell.finish().startswith("Storage error: ")
    device.set(card_fault="none")
    assert device.shell("storage stat /ext/a") == NOT_READY
    device.power_cut()
    assert device.read("/ext/a") == piece


def test_a_rebuild_refreshes_its_own_files_and_no_others(device):
    listing = device.folder / "card.img.files"
    lines = listing.read_text().splitlines()
    changed, unchanged = [line.split(" ", 1)[1] for line in lines if line.endswith(".snd")][:2]
    for name in (changed, unchanged, "ext/dropped/asset", "ext/mine"):
        device.write(f"/{name}", b"on the card")

    # The list as an earlier build would have left it.
    earlier = [line for line in lines if not line.endswith(changed)]
    listing.write_text("\n".join([*earlier, f"1 {changed}", "1 ext/dropped/asset"]) + "\n")
    device.restart_simulator()

    assert device.read(f"/{changed}") == (BUILD / "card_root" / changed).read_bytes()
    assert device.read(f"/{unchanged}") == device.read("/ext/mine") == b"on the card"
    assert "not exist" in device.shell("storage stat /ext/dropped")
    # The tool's refresh and the firmware's writes leave both volumes sound.
    device.stop()
    for index in (0, 1):
        assert "clean" in check_volume(device.folder / "card.img", index)
