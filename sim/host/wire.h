/// Integers in packets and descriptors.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim::wire {

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

/// Whatever lies beyond the end reads as zero.
inline uint8_t u8(View bytes, size_t at) {
    return at < bytes.size() ? bytes[at] : 0;
}
inline uint16_t le16(View bytes, size_t at) {
    return static_cast<uint16_t>(u8(bytes, at) | u8(bytes, at + 1) << 8);
}
inline uint16_t be16(View bytes, size_t at) {
    return static_cast<uint16_t>(u8(bytes, at) << 8 | u8(bytes, at + 1));
}
inline uint32_t be32(View bytes, size_t at) {
    return uint32_t{be16(bytes, at)} << 16 | be16(bytes, at + 2);
}

/// Empty unless all of it is there.
inline View slice(View bytes, size_t at, size_t size) {
    return at <= bytes.size() && size <= bytes.size() - at ? bytes.subspan(at, size) : View{};
}

inline void put(Bytes& out, View bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void put_le16(Bytes& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void put_be16(Bytes& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
inline void put_be32(Bytes& out, uint32_t value) {
    put_be16(out, value >> 16);
    put_be16(out, value);
}

} // namespace sim::wire
