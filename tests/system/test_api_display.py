"""Drawing, the screens and sound over HTTP."""

import base64
import io
import json

import pytest
from PIL import Image

RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255,) * 3, (0,) * 3
BAD_REQUEST = (400, "Bad Request")

TEXT = {"type": "text", "text": "Hi", "font": "bold"}
BOX = {"type": "rectangle", "width": 2, "height": 2}
IMAGE = {"type": "image", "stock_path": "a/b/error_front_8x8.image"}
ANIMATION = {"type": "animation", "stock_path": "spinner_front_8x8.anim"}
COUNTDOWN = {"type": "countdown", "timestamp": "1767226000", "direction": "time_left",
             "show_hours": "always"}


@pytest.fixture
def device(device):
    return device.pass_welcome()


def drawing(*elements, **members):
    numbered = [{"id": f"e{index}"} | element for index, element in enumerate(elements)]
    return {"application_name": "app", "priority": 95, "elements": numbered} | members


def block(color, **members):
    fill = "#%02X%02X%02XFF" % color
    return BOX | {"fill": "solid", "fill_colors": [fill], "border_width": 0} | members


def bitmap(header, *lines, **members):
    return {"type": "xpmbitmap", "data": "\n".join(["! XPM2", header, *lines]) + "\n"} | members


def png(width, height, color=BLUE):
    file = io.BytesIO()
    Image.new("RGB", (width, height), color).save(file, "PNG")
    return file.getvalue()


def upload(device, file, content):
    device.api("POST", "assets/upload", content, query={"application_name": "app", "file": file})


def screen(device, display=0):
    device.advance(100)
    return base64.b64decode(device.api("GET", f"screen?display={display}").body, validate=True)


def show(device, *elements, **members):
    """The front display with only these elements."""
    device.api("DELETE", "display/draw")
    device.api("POST", "display/draw", drawing(*elements, **members))
    return Image.frombytes("RGB", (72, 16), screen(device), "raw", "BGR")


def test_elements_land_where_and_how_the_request_says(device):
    upload(device, "blue.png", png(3, 3))
    front = show(
        device,
        block(RED), block(GREEN, z_index=5, x=1), block(BLUE, x=2),
        block(WHITE, x=72, y=16, align="bottom_right"),
        block(WHITE, x=65536 + 10), block(WHITE, x=-1e300, y=1e300),
        {"type": "image", "path": "blue.png", "x": 20.9, "opacity": 50},
        bitmap("2 1 2 1", "a c #00FF00", ", c None", "a,", x=30),
        BOX | {"x": 40, "width": 4, "height": 4, "border_color": "#FF0000FF"},
        block(WHITE, display="back", x=3, width=1),
        led_notification_color="#00FF00FF")
    assert [front.getpixel((x, 0)) for x in range(5)] == [RED, GREEN, BLUE, BLUE, BLACK]
    assert front.getpixel((70, 14)) == WHITE and front.getpixel((10, 0)) == BLACK
    assert front.getpixel((20, 0))[2] in (127, 128)
    assert [front.getpixel((x, 0)) for x in (30, 31)] == [GREEN, BLACK]
    assert [front.getpixel((x, 1)) for x in range(40, 44)] == [RED, BLACK, BLACK, RED]
    back = screen(device, 1)
    assert len(back) == 6400 and back[:3] == b"\x00\xf0\x00"
    lights = device.state()["lights"]
    assert (lights["preset"], lights["color"]) == ("notification", "#00ff00")

    assert show(device, TEXT | {"color": "#FF0000FF"}).getcolors()[0][1] == RED
    for element in [IMAGE, ANIMATION | {"loop": True}, COUNTDOWN]:
        assert show(device, element).getbbox(), element
    # The client's JSON has the text as \u escapes.
    widths = [show(device, TEXT | {"font": "global", "text": text}).getbbox()[2]
              for text in ["Ж", "ЖЖ"]]
    assert widths[0] < widths[1]
    for query in ["", "display=2", "display=00"]:
        assert device.refusal("GET", f"screen?{query}") == (400, "Wrong display")


def test_a_hundred_elements_with_every_key_fit_and_huge_numbers_do_no_harm(device):
    huge = 1e300
    common = {"timeout": huge, "display_until": "0", "z_index": huge, "x": 1, "y": 1,
              "align": "center", "display": "front"}
    text = TEXT | common | {"color": "#FFFFFFFF", "width": huge, "scroll_rate": huge,
                            "scroll_start_delay": huge, "scroll_repeat_delay": huge}
    box = BOX | common | {"width": huge, "height": huge, "radius": huge, "border_width": huge,
                          "fill": "gradient_h", "fill_colors": ["#FFFFFFFF"] * 2}
    far = COUNTDOWN | {"timestamp": "-" + "9" * 30, "display_until": "9" * 30}
    body = drawing(*[text] * 96, text | {"width": 1}, box, far, far | {"direction": "time_since"})
    device.api("POST", "display/draw", json.dumps(body, indent=4))
    screen(device)
    assert device.refusal("POST", "display/draw", drawing(*[BOX] * 101)) == (
        400, "Elements number limit exceeded")


def test_pictures_that_outgrow_the_heap_are_refused_and_can_be_cleared(device):
    upload(device, "full.png", png(160, 80))
    pictures = drawing(*[{"type": "image", "path": "full.png", "display": "back"}] * 100)
    assert device.refusal("POST", "display/draw", pictures) == (400, "Elements number limit exceeded")
    device.api("DELETE", "display/draw")
    device.api("POST", "display/draw", drawing(*[IMAGE] * 100))


def test_a_faulty_drawing_is_refused_with_its_first_fault(device):
    upload(device, "wide.png", png(73, 1))
    for members, message in [
        ({"application_name": 1}, "Missing application_name"),
        ({"priority": 0.9}, "Priority must be >= 1"),
        ({"priority": 2**32 + 50}, "Priority must be <= 100"),
        ({"led_notification_color": "#FFFFFF"}, "Invalid LED notification color"),
        ({"elements": {}}, "Missing or invalid elements array"),
        ({"elements": []}, "Elements array is empty"),
        ({"elements": [7]}, "elements[0].id is required"),
        (drawing(BOX | {"display_until": "5"}), "Nothing to display"),
        (drawing(BOX, TEXT | {"id": "e0"}), "Unspecified request error"),
        (drawing({"type": "image", "path": "x"}, application_name="../apps_data"),
         "elements[0].path value is invalid; must be clean, without path escape sequences"),
    ]:
        assert device.refusal("POST", "display/draw", drawing(BOX) | members) == (400, message)

    def must(key, rule):
        return f".{key} value is invalid; must {rule}"

    def one_of(key, names):
        return must(key, "be one of: " + ", ".join(f'"{name}"' for name in names.split()))

    for element, message in [
        ({}, ".type is required"),
        ({"type": "oval"}, one_of("type", "text image animation rectangle countdown xpmbitmap")),
        ({"z_index": "1"}, must("z_index", "be >= 0")),
        ({"z_index": -1}, must("z_index", "be >= 0")),
        ({"timeout": 1, "display_until": "1"},
         ".{timeout,display_until}: exactly one of these must be present"),
        ({"align": "left"}, one_of("align", "top_left top_mid top_right bottom_left bottom_mid "
                                            "bottom_right mid_left mid_right center")),
        ({"display": "side"}, one_of("display", "front back")),
        ({"type": "text"}, ".text is required"),
        (TEXT | {"font": None}, ".font is required"),
        (TEXT | {"font": "huge"}, ".font value is invalid"),
        (TEXT | {"color": "red"}, must("color", "be in #RRGGBBAA format")),
        (TEXT | {"width": 0}, must("width", "be >= 1")),
        (TEXT | {"scroll_rate": -1}, must("scroll_rate", "be >= 0")),
        (IMAGE | {"opacity": 256}, must("opacity", "be in range [0; 100]")),
        (IMAGE | {"path": "x"}, ".{path,stock_path}: exactly one of these must be present"),
        (IMAGE | {"stock_path": "a/"}, ".stock_path value is invalid"),
        (ANIMATION | {"stock_path": "..\\..\\x"}, ".stock_path value is invalid"),
        ({"type": "image", "path": "../x"}, must("path", "be clean, without path escape sequences")),
        ({"type": "image", "path": '\x01"'}, ': failed to decode image /ext/user_assets/app/\x01"'),
        ({"type": "image", "path": "wide.png"},
         ": image /ext/user_assets/app/wide.png exceeds display dimensions 72x16."),
        ({"type": "rectangle", "width": 1}, must("height", "be >= 1")),
        (BOX | {"fill": "x"}, one_of("fill", "none solid gradient_h gradient_v")),
        (BOX | {"fill_colors": ["#00000000", ""]}, must("fill_colors[1]", "be in #RRGGBBAA format")),
        (block(RED, fill="gradient_v"),
         must("fill_colors", 'have exactly 2 elements with "gradient_X" fill value')),
        (block(RED, fill_colors=["#00000000"] * 2),
         must("fill_colors", 'have only one element with "solid" fill value')),
        (BOX | {"radius": -1}, must("radius", "be >= 0")),
        (COUNTDOWN | {"direction": "x", "show_hours": None}, ".show_hours is required"),
        (COUNTDOWN | {"direction": "x"}, one_of("direction", "time_left time_since")),
        ({"type": "xpmbitmap"}, ".data is required"),
        (bitmap("x"), must("data", "have valid XPM header")),
        (bitmap("1 1 33 1"), must("data", "have <= 32 colors and <= 4 chars per pixel")),
        (bitmap("73 16 1 1"), must("data", "be no larger than the display (72x16)")),
        (bitmap("73 16 1 1", display="back"), must("data", "have valid XPM color table")),
        (bitmap("1 1 1 1", "a c #000000", "b"), must("data", "have valid XPM pixel data")),
    ]:
        refusal = device.refusal("POST", "display/draw", drawing(BOX, element))
        assert refusal == (400, "elements[1]" + message)


def test_only_the_owner_or_a_higher_priority_changes_the_screen(device):
    show(device, block(RED), block(GREEN, x=2))
    rival = drawing(block(BLUE), application_name="rival")
    with device.open_api() as gone, device.open_api() as waiting:
        gone.start("POST", "display/draw", rival)
        gone.close()
        waiting.start("POST", "display/draw", rival)
        device.wait_until(waiting.has_spoken, step_ms=250)
        assert waiting.reply().error == (409, "Not drawn due to low priority")

    for query, body, message in [
        ("", "{", "body contains malformed JSON"),
        ("", [], "body JSON must be an object"),
        ("", {"element_ids": ["e0", 1]}, "element_ids must be an array of strings"),
        ("", {"application_name": 1}, "application_name must be a string"),
        ("", {"element_ids": ["e0", "e9"]}, "one of element_ids is non-existent"),
        ("application_name=rival", None, "this application_name is currently not displaying anything"),
        ("application_name=" + "r" * 64, None, "Bad Request"),
        ("application_name=app", {"application_name": "app"},
         "application_name present in both the body and query parameters; exactly one is required"),
    ]:
        assert device.refusal("DELETE", f"display/draw?{query}", body) == (400, message)
    device.api("DELETE", "display/draw", {"application_name": "app", "element_ids": []})
    device.api("DELETE", "display/draw?application_name=app", {"element_ids": ["e1"]})
    assert screen(device)[:9] == bytes([0, 0, 255] * 2 + [0] * 3)

    device.api("POST", "display/draw", rival | {"priority": 96})
    assert screen(device)[:3] == bytes([255, 0, 0])


def test_brightness_and_volume_take_percentages(device):
    for value in ["0", "100", "auto"]:
        device.api("POST", f"display/brightness?value={value}")
        device.wait_until(lambda: device.api("GET", "display/brightness").json == {"value": value})
    for value in ["", "101", "256", "-1", "5x", "00050"]:
        assert device.refusal("POST", f"display/brightness?value={value}") == BAD_REQUEST
        assert device.refusal("POST", f"audio/volume?volume={value}") == BAD_REQUEST
    assert device.refusal("POST", "audio/volume?volume=5&silent=yes") == BAD_REQUEST

    for query, sounds in [("volume=29&silent=1", False), ("volume=29", True)]:
        device.advance(2000)
        before = device.state()["sound"]["samples"]
        device.api("POST", f"audio/volume?{query}")
        device.advance(1000)
        assert (device.state()["sound"]["samples"] > before) == sounds
        assert device.api("GET", "audio/volume").body == b'{"volume":29}\n'


def test_a_sound_plays_until_it_is_stopped(device):
    upload(device, "long.snd", b"\x00\x10" * 44100 * 20)
    for members, refusal in [
        ({"application_name": None}, (400, "Missing application_name")),
        ({}, (400, "Missing path or stock_path")),
        ({"path": "a", "stock_path": "b"}, (400, "Both path and stock_path are defined")),
        ({"path": "../x"}, (400, "Invalid path")),
        ({"application_name": "..", "path": "x"}, (400, "Invalid path")),
        ({"stock_path": "a/"}, (400, "Wrong file name")),
        ({"stock_path": "..\\x"}, (400, "Wrong file name")),
        ({"path": "missing.snd"}, (404, "Failed to play audio")),
    ]:
        assert device.refusal("POST", "audio/play", {"application_name": "app"} | members) == refusal
    assert device.refusal("DELETE", "audio/play") == (410, "No audio is playing")

    for file in [{"stock_path": "x/volume_change.snd"}, {"path": "long.snd"}]:
        before = device.state()["sound"]["samples"]
        device.api("POST", "audio/play", {"application_name": "app"} | file)
        device.wait_until(lambda: device.state()["sound"]["samples"] > before)
    device.advance(1000)
    with device.open_api() as client:
        assert client.request("DELETE", "audio/play").headers["Connection"] == "close"
        assert client.rest() == b""
    assert device.refusal("DELETE", "audio/play") == (410, "No audio is playing")
