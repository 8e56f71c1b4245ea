/*
 * Undoes the compression by keeping the last pixel and a table of 64 earlier ones, which the
 * operations refer to. `step` takes one operation from the stream, updates both and returns a
 * count; the caller then writes that many copies. A read past the end yields zeros, so what `step`
 * leaves behind counts only once the reader has been checked.
 */
#include "lib/anim_file/anim_file_qoi.h"

#include "lib/bytes/bytes.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t kOpRgb = 0xFE;
constexpr uint8_t kOpRgba = 0xFF;
enum : uint8_t { TagIndex, TagDiff, TagLuma, TagRun }; // the top two bits of the other operations

struct Pixel {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    void add(int dr, int dg, int db) {
        r = static_cast<uint8_t>(r + dr);
        g = static_cast<uint8_t>(g + dg);
        b = static_cast<uint8_t>(b + db);
    }
};

struct Decoder {
    Pixel pixel{.a = 255};
    std::array<Pixel, 64> table{};

    /// Applies one operation to `pixel` and returns how often it stands in the picture.
    size_t step(ByteReader& stream) {
        const uint8_t op = stream.u8();
        const uint8_t value = op & 0x3F;
        size_t count = 1;
        // Tested before the tags: both have 11 as their top bits, so they would pass for runs of
        // 63 and 64.
        if (op == kOpRgb || op == kOpRgba) {
            pixel.r = stream.u8();
            pixel.g = stream.u8();
            pixel.b = stream.u8();
            pixel.a = op == kOpRgba ? stream.u8() : pixel.a;
        } else if (op >> 6 == TagIndex) {
            pixel = table[value];
        } else if (op >> 6 == TagDiff) {
            // Two bits per channel hold -2 to 1: 0x4B takes 2 from red, keeps green and adds 1 to
            // blue. Sums wrap, so a red of 1 becomes 255.
            pixel.add((value >> 4) - 2, (value >> 2 & 3) - 2, (value & 3) - 2);
        } else if (op >> 6 == TagLuma) {
            const int green = value - 32;
            const uint8_t others = stream.u8();
            // Red and blue are coded relative to green: with a green of 10, 0x79 adds 9 to red and
            // 11 to blue.
            pixel.add(green + (others >> 4) - 8, green, green + (others & 0x0F) - 8);
        } else {
            count = value + 1U;
        }
        table[(3U * pixel.r + 5U * pixel.g + 7U * pixel.b + 11U * pixel.a) % table.size()] = pixel;
        return count;
    }
};

} // namespace

std::optional<size_t> anim_file_qoi_decode(std::span<const uint8_t> stream,
                                           std::span<uint8_t> pixels) {
    ByteReader reader{stream};
    Decoder decoder;
    size_t size = 0;
    while (reader.remaining() > 0) {
        size_t count = decoder.step(reader);
        // `size` never passes `pixels.size()`, so the subtraction cannot wrap.
        if (!reader.ok() || count * sizeof(Pixel) > pixels.size() - size) return std::nullopt;
        for (; count > 0; --count, size += sizeof(Pixel)) {
            std::memcpy(&pixels[size], &decoder.pixel, sizeof(Pixel));
        }
    }
    return size;
}
