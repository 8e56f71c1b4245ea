"""What the card holds besides pictures and sounds."""

import struct
from pathlib import Path

import numpy as np

HERE = Path(__file__).parent
# The package's own folder, not /etc/ssl: the device must not trust what the build machine does.
CERTIFICATE_AUTHORITIES = Path("/usr/share/ca-certificates/mozilla")
LARGEST_BUNDLE = 350000
BATTERY_TOLERANCE_PERCENT = 5


def battery_calibration():
    """Each curve keeps its two points at either end whole, and the others as differences."""
    table = np.loadtxt(HERE / "battery_curves.txt", dtype=int)
    currents, curves = table[:, 0], table[:, 1:]
    points = curves.shape[1]
    header = (b"qvtrcal", 0, BATTERY_TOLERANCE_PERCENT, currents[-1], points, len(curves))
    return struct.pack("<7sBHHHH", *header) + b"".join(
        struct.pack(f"<2H{points - 4}b2H", *curve[:2], *np.diff(curve[1:-2]), *curve[-2:])
        for curve in curves
    )


def certificate_bundle():
    files = sorted(CERTIFICATE_AUTHORITIES.glob("*.crt"))
    bundle = b"".join(file.read_bytes().strip() + b"\n" for file in files)
    if not 0 < len(bundle) <= LARGEST_BUNDLE:
        raise ValueError(f"{CERTIFICATE_AUTHORITIES} holds {len(bundle)} bytes of certificates")
    return bundle


def declaration(kind):
    """Stands in for a signed certification declaration: unsigned CMS data that names its kind."""

    def der(tag, content):
        return bytes([tag, len(content)]) + content

    cms_data = der(0x06, bytes.fromhex("2A864886F70D010701"))
    text = f"KELMO Strip, not certified: {kind}".encode()
    return der(0x30, cms_data + der(0xA0, der(0x04, text)))


def build(card):
    card.file("/bkp/recovery/resources/power/factory.bat_cal", battery_calibration())
    card.file("shared/ca/cacert.pem", certificate_bundle())
    for kind in ("production", "dev", "certification"):
        card.file(f"matter/cd-{kind}.der", declaration(kind))
    for page in sorted((HERE.parent / "www").iterdir()):
        card.file(f"web_server/www/{page.name}", page.read_bytes())
