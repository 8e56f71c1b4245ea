#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256_calc_buffer(const void* buffer, size_t size);
/// The digest as 64 lower-case hexadecimal digits.
std::string sha256_string_calc_buffer(const void* buffer, size_t size);
