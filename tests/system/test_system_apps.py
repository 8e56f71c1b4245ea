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


def test_a_message_stays_until_back(device):
    device.pass_welcome()
    device.shell("loader open message Hi")
    device.wait_for_app("Message")
    device.key("back")
    device.wait_for_app("Kelmo")
