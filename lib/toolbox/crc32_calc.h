#pragma once

#include <cstddef>
#include <cstdint>

/// The CRC-32 of IEEE 802.3 and gzip. `crc` is 0 to begin, or the result over the bytes before.
uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size);
