"""Bit streams, most significant bit first."""


class BitWriter:
    def __init__(self):
        self._value = 0
        self.length = 0

    def put(self, value, width):
        """Appends `value` in `width` bits; a negative one in two's complement."""
        self._value = self._value << width | value & ((1 << width) - 1)
        self.length += width

    def bytes(self):
        """The stream, padded with zeros to whole bytes."""
        return (self._value << -self.length % 8).to_bytes((self.length + 7) // 8, "big")
