/// An ".image" file is a 12-byte header, a palette if the format is indexed, and the rows.
#include "lib/gfx/image_file.h"

#include "lib/bytes/bytes.h"
#include "lib/gfx/engine.h"
#include "lib/gfx/pixel.h"
#include "lib/gfx/png.h"

#include <array>

namespace gfx {
namespace {

constexpr uint8_t kMagic = 0x19;
constexpr uint16_t kFlagPremultiplied = 0x0001;
constexpr uint16_t kFlagCompressed = 0x0008;

enum class Coding : uint8_t {
    Direct,   ///< as `decoded` is in memory
    Indexed,  ///< into a palette of blue, green, red and alpha
    Alpha,    ///< a shape without a colour
    Padded,   ///< blue, green, red and a byte that means nothing
    Rgb565,   ///< little-endian, blue lowest
    Rgb565A8, ///< the same, with a plane of alpha bytes after the last row
};

// How one format is stored and what it becomes. `bits` is the size of a pixel within the rows, so
// a separate alpha plane isn't counted.
struct FileFormat {
    uint8_t code;
    uint8_t bits;
    Coding coding;
    PixelFormat decoded = PixelFormat::Argb8888;
};

// A code that is not in this table makes the file unreadable. Shapes become white pixels with an
// alpha.
constexpr std::array<FileFormat, 15> kFormats{{
    {0x06, 8, Coding::Direct, PixelFormat::L8},
    {0x07, 1, Coding::Indexed},
    {0x08, 2, Coding::Indexed},
    {0x09, 4, Coding::Indexed},
    {0x0A, 8, Coding::Indexed},
    {0x0B, 1, Coding::Alpha, PixelFormat::Al88},
    {0x0C, 2, Coding::Alpha, PixelFormat::Al88},
    {0x0D, 4, Coding::Alpha, PixelFormat::Al88},
    {0x0E, 8, Coding::Alpha, PixelFormat::Al88},
    {0x0F, 24, Coding::Direct, PixelFormat::Rgb888},
    {0x10, 32, Coding::Direct},
    {0x11, 32, Coding::Padded, PixelFormat::Rgb888},
    {0x12, 16, Coding::Rgb565, PixelFormat::Rgb888},
    {0x14, 16, Coding::Rgb565A8},
    {0x15, 16, Coding::Direct, PixelFormat::Al88},
}};

struct Header {
    FileFormat format;
    bool premultiplied;
    Coord width;
    Coord height;
    size_t stride;
};

// Reads all 12 bytes first and checks the reader once. A returned header has a known format, sides
// above zero and a stride that holds a full row.
std::optional<Header> read_header(ByteReader& reader) {
    const uint8_t magic = reader.u8();
    const uint8_t code = reader.u8();
    const uint16_t flags = reader.u16();
    const uint16_t width = reader.u16();
    const uint16_t height = reader.u16();
    const size_t stride = reader.u16();
    reader.skip(2);
    const auto* format = std::find_if(kFormats.begin(), kFormats.end(),
                                      [code](const FileFormat& row) { return row.code == code; });
    if (!reader.ok() || magic != kMagic || format == kFormats.end() || width == 0 || height == 0 ||
        (flags & kFlagCompressed) != 0) {
        return std::nullopt;
    }
    // Rounded up to whole bytes: 10 pixels of 4 bits take 5 bytes, 10 of 1 bit take 2. A stride of
    // 0 stands for this tight size.
    const size_t tight = (size_t{width} * format->bits + 7) / 8;
    if (stride != 0 && stride < tight) return std::nullopt;
    return Header{*format, (flags & kFlagPremultiplied) != 0, width, height,
                  std::max(stride, tight)};
}

/// The parts of a file that has been found long enough for all of them.
struct Planes {
    Header header;
    ByteView palette;
    ByteView rows;
    ByteView alpha;

    // Checks no bounds: x and y must lie within the picture, and the planes must be complete.
    Pixel pixel(size_t x, size_t y) const {
        const unsigned bits = header.format.bits;
        const uint8_t* at = &rows[y * header.stride + x * bits / 8];
        const auto highest = [bits] { return (1U << bits) - 1; };
        // Small pixels are packed from the highest bit down. With 2 bits, x = 5 is in byte 1 of
        // the row, shifted by 8 - 2 - 2 = 4. Whole bytes get a shift of 0.
        const auto level = [&] { return *at >> (8 - bits - x * bits % 8) & highest(); };
        Pixel result;
        switch (header.format.coding) {
        case Coding::Indexed:
            // The palette has an entry for every value that the bits can form, so the index stays
            // inside.
            return PixelCodec<PixelFormat::Argb8888>::load(&palette[4 * size_t{level()}]);
        // Spreads the levels over 0 to 255: level 2 of 3 becomes 170.
        case Coding::Alpha: return {white, static_cast<Opacity>(level() * 255 / highest())};
        case Coding::Rgb565: return {from_rgb565(at)};
        // The alpha plane has one byte where the rows have two, hence half the stride.
        case Coding::Rgb565A8: return {from_rgb565(at), alpha[y * (header.stride / 2) + x]};
        default:
            // Padded differs from Direct only in its step: `at` moves by four bytes while the
            // codec is that of Rgb888.
            with_format(header.format.decoded, [&](auto codec) { result = codec.load(at); });
            return result;
        }
    }

    static Rgb from_rgb565(const uint8_t* at) {
        const unsigned word = ByteReader{{at, 2}}.u16();
        const auto widen = [word](unsigned shift, unsigned highest) {
            // Rounded to the nearest: 16 of 31 becomes 132, and 31 becomes 255.
            return static_cast<uint8_t>(((word >> shift & highest) * 255 + highest / 2) / highest);
        };
        return {widen(0, 31), widen(5, 63), widen(11, 31)};
    }
};

// Undoes the multiplication by alpha: 64 at alpha 128 becomes 127. Alpha 0 divides by 1 instead,
// and a colour brighter than its alpha allows is capped at 255.
Rgb unmultiplied(Pixel pixel) {
    const auto channel = [&](unsigned value) {
        return static_cast<uint8_t>(
            std::min(value * 255 / std::max<unsigned>(pixel.alpha, 1), 255U));
    };
    return {channel(pixel.color.b), channel(pixel.color.g), channel(pixel.color.r)};
}

std::optional<DrawBuffer> decode_binary(ByteView file) {
    ByteReader reader{file};
    const std::optional<Header> header = read_header(reader);
    if (!header) return std::nullopt;
    const FileFormat& format = header->format;
    const auto width = static_cast<size_t>(header->width);
    const auto height = static_cast<size_t>(header->height);
    // Both checks precede the allocation. The first also ensures that stride times height can't
    // overflow, since it is no more than the file's size; `read_header` has ruled out a height of
    // 0.
    if (header->stride > file.size() / height ||
        !can_afford(uint64_t{width} * height * bytes_per_pixel(format.decoded))) {
        return std::nullopt;
    }
    // Braced initializers run in order, as the planes lie in the file. A 4-bit palette takes 4 <<
    // 4 = 64 bytes; formats without a palette or alpha plane read 0 bytes there.
    const Planes planes{
        *header,
        reader.bytes(format.coding == Coding::Indexed ? size_t{4} << format.bits : 0),
        reader.bytes(header->stride * height),
        reader.bytes(format.coding == Coding::Rgb565A8 ? header->stride / 2 * height : 0),
    };
    // One check covers all three planes and has to come before the loop, which indexes them
    // freely.
    if (!reader.ok()) return std::nullopt;
    DrawBuffer image{format.decoded, header->width, header->height};
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const Pixel pixel = planes.pixel(x, y);
            set_pixel(image.surface(), static_cast<Coord>(x), static_cast<Coord>(y),
                      header->premultiplied ? unmultiplied(pixel) : pixel.color, pixel.alpha);
        }
    }
    return image;
}

} // namespace

std::optional<DrawBuffer> decode_image(std::span<const uint8_t> file) {
    // Whatever has no PNG size is tried as the binary format.
    return decode_png_size(file) ? decode_png(file) : decode_binary(file);
}

std::optional<Point> decode_image_size(std::span<const uint8_t> header) {
    ByteReader reader{header};
    if (const std::optional<Header> binary = read_header(reader)) {
        return Point{binary->width, binary->height};
    }
    return decode_png_size(header);
}

} // namespace gfx
