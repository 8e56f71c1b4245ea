"""The card holds what the firmware asks of it. assets/assets_test.cpp decodes the same files."""

import json
import re
import ssl
import struct
from collections import defaultdict
from pathlib import Path

import numpy as np
import pytest
from device import BUILD, ROOT

ASSET_NAME = re.compile(r"[\w/]*\w\.(image|anim|font|snd|bat_cal|pem)")
COMMENT_OR_LITERAL = re.compile(
    r"""//.*|/\*[\s\S]*?\*/|'(?:\\.|[^'\\])'|((?:"(?:\\.|[^"\\\n])*"\s*)+)"""
)

TITLE_ICON = {"enter", "steady", "exit"}
SECTIONS = {
    "horizontal_mask_transition_72x16": {"left_to_right", "right_to_left"},
    "wave_invitation_72x16": {"idle"},
    "start_menu_31x16": {"item-0", "item-1", "transition-0-to-1", "transition-1-to-0"},
    "settings_front_13x13": TITLE_ICON,
    "apps_menu_front_13x13": TITLE_ICON,
    "front_power_on_72x16": {"loop"},
    "back_power_on_148x80": {"loop"},
}


@pytest.fixture(scope="module")
def card():
    """The content of every file of a new card, by its path on the device."""
    root = BUILD / "card_root"
    return {f"/{f.relative_to(root)}": f.read_bytes() for f in root.rglob("*") if f.is_file()}


def named_assets():
    """Every string literal of the firmware that ends like an asset, with the file it stands in."""
    for folder in ("applications", "lib", "targets"):
        for source in (ROOT / folder).rglob("*"):
            if source.suffix not in (".cpp", ".h") or source.stem.endswith("_test"):
                continue
            code = re.sub(
                r'SHARED_FONT\("(\w+)"\)', r'"shared/fonts/\1.font"', source.read_text("utf-8")
            )
            for literals in COMMENT_OR_LITERAL.findall(code):
                text = re.sub(r'"\s*"', "", literals).strip().strip('"')
                if ASSET_NAME.fullmatch(text):
                    yield source.relative_to(ROOT), text


def section_names(animation):
    (table_size,) = struct.unpack_from("<I", animation, 18)
    return {
        name.decode() for name in re.findall(rb"(?s).{12}(.*?)\0", animation[34 : 34 + table_size])
    }


def test_every_asset_that_the_firmware_names_is_on_the_card_with_its_size_and_sections(card):
    named = list(named_assets())
    assert named
    missing = []
    for source, text in named:
        # "/assets" is the app's own folder, and a name may get its folder from a constant.
        ending = "/" + re.sub("/+", "/", text.removeprefix("/assets/")).lstrip("/")
        if not any(path.endswith(ending) for path in card):
            missing.append(f"{source}: {text}")
    assert missing == []

    sections = {}
    for path, content in card.items():
        if size := re.search(r"(\d+)x(\d+)\.(image|anim)$", path):
            layout = "<4xHH" if size[3] == "image" else "<9xBB"
            assert struct.unpack_from(layout, content) == (int(size[1]), int(size[2])), path
        if path.endswith(".anim"):
            sections[Path(path).stem] = section_names(content)
    for name, wanted in SECTIONS.items():
        assert wanted <= sections[name], name


def test_no_picture_or_sound_goes_under_two_names(card):
    names = defaultdict(list)
    for path, content in card.items():
        names[content].append(path)
    assert [paths for paths in names.values() if len(paths) > 1] == []


def test_each_theme_has_its_own_place_and_a_background(card):
    themes = {
        path: json.loads(content) for path, content in card.items() if path.endswith("/theme.json")
    }
    assert "/ext/apps_assets/kelmo/themes/keep_out/theme.json" in themes
    assert len({theme["order"] for theme in themes.values()}) == len(themes)
    for theme in themes.values():
        assert theme["bg_path"] in card
        assert theme["bg_path"].endswith(("_72x16.anim", "_72x16.png"))


def test_sounds_are_short_audible_and_do_not_click(card):
    sounds = {
        path: np.frombuffer(content, "<i2")
        for path, content in card.items()
        if path.endswith(".snd")
    }
    assert sounds
    for path, samples in sounds.items():
        assert len(samples) < 2 * 44100, path
        assert 8000 < np.abs(samples).max() < 24000, path
        assert abs(samples[0]) < 50 and abs(samples[-1]) < 50, path


def test_the_certificate_bundle_parses(card):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.load_verify_locations(cadata=card["/ext/apps_assets/shared/ca/cacert.pem"].decode())
    assert context.cert_store_stats()["x509_ca"] > 50
