import pytest

from device import Device


@pytest.fixture
def make_device(tmp_path):
    """Starts factory-fresh devices. Afterwards none may have crashed unless it was expected to."""
    devices = []

    def make(*options, boot=True, **settings):
        devices.append(Device(tmp_path / f"device{len(devices)}", *options, **settings))
        return devices[-1].start(boot)

    yield make

    statuses = [device.stop() for device in devices]
    for device, status in zip(devices, statuses):
        # pytest shows this only for a test that fails.
        print(device.console()[-4000:], device.stderr()[-6000:], sep="\n")
        assert status == 0
        assert device.expect_crash or "[CRASH]" not in device.console()


@pytest.fixture
def device(make_device):
    return make_device()
