/*
 * Feeds font and image files to their loaders and compares what comes out with known results.
 * Fonts are read from the test data and checked against text dumps of their glyphs; images are
 * built here byte by byte and checked as pixels on the screen. Both kinds are then cut short,
 * which must be refused, and randomly damaged, which may give any result that does no harm.
 */
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <random>

#include "lib/gfx/image_file.h"
#include "lib/gfx/test_bench.h"

namespace gfx {
namespace {

using FontFiles = Bench;
using ImageFiles = Bench;

const std::string kSampleFonts[]{"1bit",        "1bit_kerned", "2bit_packed",
                                 "2bit_kerned", "4bit",        "4bit_packed_kerned"};

Bytes sample_font(const std::string& name) {
    std::ifstream file{TESTDATA + name + ".font", std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, {}};
}

/// Calls `use` with copies of `file` in which a few bytes are wrong, most of them near the start.
void damage(const Bytes& file, const std::function<void(const Bytes&)>& use) {
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 random{1};
    for (int round = 0; round < 400; ++round) {
        Bytes copy = file;
        for (unsigned count = 1 + random() % 3; count != 0; --count) {
            // The inner draw picks a bound and the outer one an offset below it: offset 0 fits
            // under every bound, the last byte only under the largest. Half of the new values are
            // 0xFF, which drives sizes and offsets to their extremes. An empty file would divide
            // by zero.
            copy[random() % (1 + random() % copy.size())] = random() % 2 ? 0xFF : random();
        }
        use(copy);
    }
}

TEST_F(FontFiles, RenderAsTheConvertersDumpShowsThem) {
    for (const std::string& name : kSampleFonts) {
        files[name] = sample_font(name);
        const std::unique_ptr<Font> font = Font::load(name.c_str());
        ASSERT_TRUE(font) << name;
        // The sample's name says what to expect of it: "4bit_packed_kerned" has a depth of 4 and
        // kerning.
        const int depth = name[0] - '0';
        const bool kerned = name.ends_with("kerned");

        std::ifstream dump{depth == 1 ? TESTDATA "mono.dump" : TESTDATA "grey.dump"};
        Coord ascent = 0, descent = 0;
        ASSERT_TRUE(dump >> ascent >> descent);
        EXPECT_EQ(font->line_height(), ascent - descent);
        uint32_t code = 0, pairs = 0, glyphs = 0;
        double advance = 0;
        std::array<Coord, 4> box{};
        std::string hex;
        // One record for each glyph, followed by as many kerning pairs as its last field says. The
        // inner loop must read them all, or the next record would start in the wrong place.
        while (dump >> code >> advance >> box[0] >> box[1] >> box[2] >> box[3] >> hex >> pairs) {
            SCOPED_TRACE(name + " " + std::to_string(code));
            const Glyph glyph = font->glyph(code).value();
            EXPECT_EQ((std::array{glyph.left, glyph.bottom, glyph.width, glyph.height}), box);
            Bytes expected, coverage;
            // The first character is not a pixel. It also gives a glyph without pixels something
            // for `>>` to read.
            for (size_t i = 1; i < hex.size(); ++i) {
                // The dump has four bits for each pixel. At depth 2 the digit 9 becomes level 9 >>
                // 2 = 2, and then 2 * 255 / 3 = 170.
                const int level = std::stoi(hex.substr(i, 1), nullptr, 16) >> (4 - depth);
                expected.push_back(level * 255 / ((1 << depth) - 1));
            }
            font->render(glyph, coverage);
            EXPECT_EQ(coverage, expected);

            // Kerned fonts are expected to be exact to 1/16 pixel: 7.3 becomes 117 / 16 = 7.3125.
            // Advance and kerning are added before the sum is rounded to whole pixels.
            const auto sixteenths = [](double pixels) {
                return std::floor(pixels * 16 + 0.5) / 16;
            };
            advance = kerned ? sixteenths(advance) : advance;
            EXPECT_EQ(font->glyph_width(code), std::lround(advance));
            uint32_t next = 0;
            // The count is tested first, so nothing is read when no pairs are left. It wraps below
            // zero then, but the next record overwrites it.
            for (double kerning = 0; pairs-- != 0 && dump >> next >> kerning;) {
                EXPECT_EQ(font->glyph_width(code, next),
                          std::lround(advance + (kerned ? sixteenths(kerning) : 0)));
            }
            ++glyphs;
        }
        // A dump that fails to parse ends the loop quietly; the count shows that.
        EXPECT_EQ(glyphs, 65U);
        for (const char32_t absent : U"!BΩЛ€") EXPECT_FALSE(font->glyph(absent));
    }
}

TEST_F(FontFiles, ThatAreDamagedAreRefusedOrHarmless) {
    auto* label = create<Label>(screen);
    label->set_text("AVATo °→█ ΑΔ ГД");
    for (const std::string& name : kSampleFonts) {
        const Bytes whole = sample_font(name);
        for (size_t size = 0; size < whole.size(); size += 7) {
            EXPECT_FALSE(Font::parse(Bytes{whole.begin(), whole.begin() + size})) << size;
        }
        damage(whole, [&](const Bytes& file) {
            const std::unique_ptr<Font> font = Font::parse(file);
            label->set(prop::text_font, font.get());
            // Parsing alone would not touch all the glyph data, so a font that is accepted is
            // drawn with too.
            display.refresh();
            // The label holds a bare pointer, and the font dies at the end of this call.
            label->set(prop::text_font, nullptr);
        });
    }
    files["huge"] = sample_font("1bit");
    files["huge"].resize(2'000'000);
    EXPECT_FALSE(Font::load("huge"));
}

Bytes image_file(uint8_t format, const Bytes& body, uint16_t width = 2, uint16_t height = 1,
                 uint16_t stride = 0, uint16_t flags = 0) {
    // The header takes 12 bytes: two single ones and five 16-bit fields, the last of them zero.
    Bytes file(12 + body.size());
    ByteWriter{file}.u8(0x19).u8(format).u16(flags).u16(width).u16(height).u16(stride).u16(0).bytes(
        body);
    return file;
}

/// A palette that starts with black and red and ends with green, then `row`.
Bytes indexed(size_t colors, Bytes row) {
    Bytes body(colors * 4);
    ByteWriter{body}.u32(0xFF000000).u32(0xFFFF0000);
    // Written last, so with two colours green replaces red, and the entries are black and green.
    ByteWriter{std::span{body}.last(4)}.u32(0xFF00FF00);
    body.insert(body.end(), row.begin(), row.end());
    return body;
}

/// Red, green, blue and alpha bytes; each row starts with its filter byte.
Bytes png_file(uint32_t width, uint32_t height, const Bytes& rows) {
    Bytes packed(compressBound(rows.size()));
    // `compress` takes the capacity in `size` and leaves the packed length there.
    uLongf size = packed.size();
    compress(packed.data(), &size, rows.data(), rows.size());
    // 57 is 8 for the signature, 25 for IHDR, and 12 each for the frames of IDAT and IEND. The
    // chunk checksums are not computed, so the samples rely on a decoder that does not check them.
    Bytes file(57 + size);
    ByteWriter out{file};
    out.text("\x89PNG\r\n\x1A\n", 8).u32_be(13).text("IHDR", 4).u32_be(width).u32_be(height);
    out.u8(8).u8(6).fill(7).u32_be(size).text("IDAT", 4).bytes({packed.data(), size});
    out.fill(8).text("IEND", 4);
    return file;
}

// Each file with the colours expected of its left and right pixel. Translucent pixels show over
// black: red at alpha 51 gives 0x33. With the flag 0x0001 the stored red is already multiplied by
// alpha, so 51 at alpha 51 gives the same 0x33.
const std::tuple<Bytes, uint32_t, uint32_t> kSampleImages[]{
    {image_file(0x06, {0x11, 0xEE}), 0x111111, 0xEEEEEE},
    {image_file(0x07, indexed(2, {0x40})), 0x000000, 0x00FF00},
    {image_file(0x08, indexed(4, {0x70})), 0xFF0000, 0x00FF00},
    {image_file(0x09, indexed(16, {0xF1})), 0x00FF00, 0xFF0000},
    {image_file(0x0A, indexed(256, {1, 255})), 0xFF0000, 0x00FF00},
    {image_file(0x0B, {0x80}), 0xFFFFFF, 0x000000},
    {image_file(0x0C, {0x60}), 0x555555, 0xAAAAAA},
    {image_file(0x0D, {0x3C}), 0x333333, 0xCCCCCC},
    {image_file(0x0E, {0x12, 0x34}), 0x121212, 0x343434},
    {image_file(0x0F, {1, 2, 3, 4, 5, 6}), 0x030201, 0x060504},
    {image_file(0x10, {1, 2, 3, 255, 0, 0, 255, 51}), 0x030201, 0x330000},
    {image_file(0x10, {1, 2, 3, 255, 0, 0, 51, 51}, 2, 1, 0, 0x0001), 0x030201, 0x330000},
    {image_file(0x11, {1, 2, 3, 0, 4, 5, 6, 0}), 0x030201, 0x060504},
    {image_file(0x12, {0x1F, 0x00, 0xE0, 0xFF}), 0x0000FF, 0xFFFF00},
    {image_file(0x14, {0x1F, 0x00, 0x00, 0xF8, 255, 51}), 0x0000FF, 0x330000},
    {image_file(0x15, {0x80, 255, 255, 51}), 0x808080, 0x333333},
    {png_file(2, 1, {0, 1, 2, 3, 255, 255, 0, 0, 51}), 0x010203, 0x330000},
};

TEST_F(ImageFiles, OfEveryFormatShow) {
    auto* image = create<Image>(screen);
    for (const auto& [file, left, right] : kSampleImages) {
        SCOPED_TRACE(static_cast<int>(file[1]));
        files["a"] = file;
        // The name is used again for each sample, so the image cached under it has to go.
        drop_cached_image("a");
        ASSERT_TRUE(image->set_source("a"));
        EXPECT_EQ(pixel(0, 0), rgb(left));
        EXPECT_EQ(pixel(1, 0), rgb(right));
        EXPECT_EQ(read_image_size("a"), (Point{2, 1}));
    }
    // One pixel in each row of three bytes. If the stride were ignored, the 9s would show as the
    // second and third rows.
    files["padded"] = image_file(0x06, {255, 9, 9, 0, 9, 9, 255, 9, 9}, 1, 3, 3);
    image->set_source("padded");
    EXPECT_EQ(picture(2, 3), (Rows{"#.", "..", "#."}));
    files.clear();
    EXPECT_TRUE(create<Image>(screen)->set_source("padded")); // Shared with the one that shows it.
    // Nothing shows "a" any longer, so it would have to be read again, and the file is gone.
    EXPECT_FALSE(image->set_source("a"));
}

TEST_F(ImageFiles, ThatAreDamagedOrTooLargeAreRefused) {
    // In order: an unknown format, no width, a stride shorter than the row, an unsupported flag,
    // and sizes beyond the data or the memory. The 1000 x 1000 file is complete at one bit per
    // pixel and only grows too large when unpacked; the last one unpacks to 5,000,000 bytes where
    // a single pixel needs 5.
    const Bytes cases[]{
        image_file(0x13, {1, 2, 3, 4}),
        image_file(0x06, {1, 2}, 0),
        image_file(0x06, {1, 2}, 2, 1, 1),
        image_file(0x06, {1, 2}, 2, 1, 0, 0x0008),
        image_file(0x10, {1, 2}, 65535, 65535),
        image_file(0x07, Bytes(8 + 125 * 1000), 1000, 1000),
        png_file(30000, 30000, {0}),
        png_file(1, 1, Bytes(5'000'000)),
    };
    for (const Bytes& file : cases) EXPECT_FALSE(decode_image(file)) << &file - cases;
    for (const auto& [whole, left, right] : kSampleImages) {
        // In a PNG, 16 bytes follow the packed data, so it takes 20 to cut into the data itself.
        const size_t lost = whole[0] == 0x19 ? 1 : 20;
        EXPECT_FALSE(decode_image(Bytes{whole.begin(), whole.end() - lost}));
        damage(whole, [](const Bytes& file) { decode_image(file); });
    }
}

} // namespace
} // namespace gfx
