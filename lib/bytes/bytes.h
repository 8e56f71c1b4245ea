/// The bounds-checked reader and writer through which every wire and file format goes.
///
/// Neither ever touches memory outside its span. An overrun is sticky: that operation and all
/// later ones do nothing and yield zeros, so a parser reads its fields and asks `ok()` once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;

inline ByteView byte_view(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size};
}

inline ByteView byte_view(std::string_view text) {
    return byte_view(text.data(), text.size());
}

inline std::string_view text_view(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Integers are little-endian unless the name ends in `_be`.
class ByteReader {
public:
    explicit ByteReader(ByteView data) : data_{data} {}

    uint8_t u8() { return little<uint8_t>(); }
    uint16_t u16() { return little<uint16_t>(); }
    uint32_t u32() { return little<uint32_t>(); }
    uint64_t u64() { return little<uint64_t>(); }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return __builtin_bit_cast(float, u32()); }
    uint16_t u16_be() { return __builtin_bswap16(u16()); }
    uint32_t u32_be() { return __builtin_bswap32(u32()); }

    /// A view of the next `count` bytes; empty on overrun.
    ByteView bytes(size_t count) {
        ok_ = ok_ && count <= remaining();
        if (!ok_) return {};
        position_ += count;
        return data_.subspan(position_ - count, count);
    }

    void read(ByteSpan out) {
        const ByteView source = bytes(out.size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = source.empty() ? 0 : source[i];
    }

    /// A text field of `width` bytes, up to its first NUL.
    std::string_view text(size_t width) {
        const std::string_view field = text_view(bytes(width));
        return field.substr(0, field.find('\0'));
    }

    ByteView rest() { return bytes(remaining()); }
    void skip(size_t count) { bytes(count); }

    void seek(size_t position) {
        ok_ = ok_ && position <= data_.size();
        if (ok_) position_ = position;
    }

    size_t position() const { return position_; }
    size_t remaining() const { return ok_ ? data_.size() - position_ : 0; }
    bool ok() const { return ok_; }

private:
    template <class T>
    T little() {
        T value = 0;
        unsigned shift = 0;
        for (const uint8_t byte : bytes(sizeof(T))) {
            value |= static_cast<T>(T{byte} << shift);
            shift += 8;
        }
        return value;
    }

    ByteView data_;
    size_t position_ = 0;
    bool ok_ = true;
};

/// Integers are little-endian unless the name ends in `_be`.
class ByteWriter {
public:
    explicit ByteWriter(ByteSpan buffer) : buffer_{buffer} {}

    ByteWriter& u8(uint8_t value) { return little(value); }
    ByteWriter& u16(uint16_t value) { return little(value); }
    ByteWriter& u32(uint32_t value) { return little(value); }
    ByteWriter& u64(uint64_t value) { return little(value); }
    ByteWriter& f32(float value) { return u32(__builtin_bit_cast(uint32_t, value)); }
    ByteWriter& u16_be(uint16_t value) { return u16(__builtin_bswap16(value)); }
    ByteWriter& u32_be(uint32_t value) { return u32(__builtin_bswap32(value)); }

    ByteWriter& bytes(ByteView data) {
        const ByteSpan out = take(data.size());
        if (!out.empty()) std::memcpy(out.data(), data.data(), out.size());
        return *this;
    }

    ByteWriter& fill(size_t count, uint8_t value = 0) {
        for (uint8_t& byte : take(count)) byte = value;
        return *this;
    }

    /// A text field of `width` bytes, cut or padded with NULs.
    ByteWriter& text(std::string_view value, size_t width) {
        value = value.substr(0, width);
        return bytes(byte_view(value)).fill(width - value.size());
    }

    ByteSpan written() const { return buffer_.first(position_); }
    size_t position() const { return position_; }
    size_t remaining() const { return ok_ ? buffer_.size() - position_ : 0; }
    bool ok() const { return ok_; }

private:
    ByteSpan take(size_t count) {
        ok_ = ok_ && count <= remaining();
        if (!ok_) return {};
        position_ += count;
        return buffer_.subspan(position_ - count, count);
    }

    template <class T>
    ByteWriter& little(T value) {
        unsigned shift = 0;
        for (uint8_t& byte : take(sizeof(T))) {
            byte = static_cast<uint8_t>(value >> shift);
            shift += 8;
        }
        return *this;
    }

    ByteSpan buffer_;
    size_t position_ = 0;
    bool ok_ = true;
};
