import pytest


def test_the_welcome_waits_for_a_key_once(device):
    device.advance(5000)
    assert device.app() == "Power On"
    assert device.front().getbbox() and device.back().getbbox()
    device.pass_welcome()

    device.power_cut()
    device.wait_for_app("Kelmo")
    assert device.console().count("Waiting for the first key") == 1


@pytest.mark.parametrize("usb, cpu", [(False, "off"), (True, "running")])
def test_an_unanswered_welcome_powers_off_if_it_can(device, usb, cpu):
    device.set(usb=usb)
    for _ in range(14):
        device.advance(60_000)
    assert (device.state()["cpu"], device.app()) == ("running", "Power On")
    device.advance(90_000)
    assert device.state()["cpu"] == cpu
    if usb:
        assert device.app() == "Kelmo"
        device.power_cut()
        device.wait_for_log("Waiting for the first key", 2)


def test_the_off_position_puts_the_displays_to_sleep(device):
    def lit():
        return [bool(screen.getbbox()) for screen in (device.front(), device.back())]

    device.pass_welcome()
    device.switch("off")
    device.wait_until(lambda: lit() == [False, False], step_ms=200)
    device.key("back")
    device.advance(2000)
    assert lit() == [False, False]
    device.switch("settings")
    device.wait_until(lambda: lit() == [True, True], step_ms=200)


def test_the_mode_switch_ends_in_the_app_of_its_last_position(device):
    apps = {"settings": "Settings menu", "apps": "AppsMenu", "status": "Kelmo", "kelmo": "Kelmo"}
    device.pass_welcome()
    for pause_ms in (10, 90, 110, 150, 250, 1500):
        for last, app in apps.items():
            for position in ("off", "apps", "settings", "kelmo", "off", last):
                device.switch(position)
                device.advance(pause_ms)
            device.advance(3000)
            assert device.app() == app, (pause_ms, last)
            assert device.front().getbbox() and device.back().getbbox(), (pause_ms, last)
    assert "[E]" not in device.console()


def test_a_message_stays_until_back(device):
    device.pass_welcome()
    device.shell("loader open message Hi")
    device.wait_for_app("Message")
    device.key("back")
    device.wait_for_app("Kelmo")
