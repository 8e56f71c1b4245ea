/*
 * Runs small texts through all three stages and compares the resulting bytes, or the logged reason
 * for a refusal. Two helpers keep the cases short: one decodes a text with a fresh reader, the
 * other builds a one-pixel image around a list of colour pairs.
 */
#include "lib/xpm/xpm.h"

#include "tests/support/firmware_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::optional<Bytes> decode(const std::string& text,
                            XpmPixelFormat format = XpmPixelFormatBGRA8888) {
    const XpmPtr xpm = xpm_alloc(text.c_str());
    if (!xpm_decode_header(xpm.get()) || !xpm_decode_colors(xpm.get())) return std::nullopt;
    return xpm_decode_pixels(xpm.get(), format);
}

std::string one_pixel(const std::string& pairs) {
    return "! XPM2\n1 1 1 1\na " + pairs + "\na";
}

FIRMWARE_TEST(Xpm, OneTextDecodesForBothDisplays) {
    // The keys are " a" and two blanks, so this fails if blanks are trimmed from keys or rows.
    // Both decodes use one reader, which shows that the first leaves its position intact.
    const XpmPtr xpm =
        xpm_alloc("! xpm2\r\n2 2 2 2\r\n a c #FF0000\r\n  \tc None\r\n a  \r\n   a\r\n");
    ASSERT_TRUE(xpm_decode_header(xpm.get()));
    EXPECT_EQ(xpm_get_header_data(xpm.get()).chars_per_pixel, 2U);
    ASSERT_TRUE(xpm_decode_colors(xpm.get()));
    EXPECT_EQ(xpm_decode_pixels(xpm.get(), XpmPixelFormatBGRA8888),
              (Bytes{0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));
    EXPECT_EQ(xpm_decode_pixels(xpm.get(), XpmPixelFormatLA88),
              (Bytes{76, 255, 0, 0, 0, 0, 76, 255}));
}

FIRMWARE_TEST(Xpm, EachFormatTakesTheColourThatSuitsIt) {
    // In "m white g4 black", g4 outranks m for both formats, so the pixel is black. In the last
    // case the digits split into 800, 400 and 000, which scale to red 127, green 63 and blue 0.
    const struct {
        const char* pairs;
        Bytes bgra;
        uint8_t grey;
    } cases[] = {
        {"c #000 g #FFF", {0, 0, 0, 255}, 255},
        {"m white g4 black", {0, 0, 0, 255}, 0},
        {"C Red c GREY", {128, 128, 128, 255}, 128},
        {"s sky c #FFFFFFFFFFFF", {255, 255, 255, 255}, 255},
        {"c #800400000 m black", {0, 63, 127, 255}, 75},
    };
    for (const auto& [pairs, bgra, grey] : cases) {
        EXPECT_EQ(decode(one_pixel(pairs)), bgra) << pairs;
        EXPECT_EQ(decode(one_pixel(pairs), XpmPixelFormatLA88), (Bytes{grey, 255})) << pairs;
    }
}

FIRMWARE_TEST(Xpm, DamagedTextIsRefusedWithItsReason) {
    // 4294967297 is 2^32 + 1 and would wrap to a valid width of 1; the rest of that text is valid,
    // so just the overflow handling can refuse it. "#-1-1-1" and "#0x10x20x3" divide evenly into
    // three channels, so they reach the digit parser.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Missing or malformed XPM2 signature line"},
        {"! XPM2 x\n1 1 1 1\n", "Missing or malformed XPM2 signature line"},
        {"! XPM2\n1 1 1", "Expected 4 header values, got 3"},
        {"! XPM2\n1 -1 1 1\n", "Expected 4 header values, got 1"},
        {"! XPM2\n1025 1 1 1\n", "Header contains invalid value(s)"},
        {"! XPM2\n4294967297 1 1 1\na c red\na", "Header contains invalid value(s)"},
        {"! XPM2\n1 1 1 0\n", "Header contains invalid value(s)"},
        {"! XPM2\n1 1 1 1 7\n", "Unexpected token after header: '7'"},
        {"! XPM2\n1 1 2 1\na c red", "Expected newline before color entry 1"},
        {"! XPM2\n1 1 1 3\nab\n", "Color entry 0: expected key of 3 chars, got 'ab'"},
        {one_pixel("c"), "Missing value for color type 'c'"},
        {one_pixel("x red"), "Unknown color type 'x'"},
        {one_pixel("c #12345"), "Failed to parse color value '#12345' for type 'c'"},
        {one_pixel("c #-1-1-1"), "Failed to parse color value"},
        {one_pixel("c #0x10x20x3"), "Failed to parse color value"},
        {one_pixel("s sky"), ""},
        {"! XPM2\n2 1 1 1\na c red\na", "Pixel row 0 ended early at column 1"},
        {"! XPM2\n1 2 1 1\na c red\naa\na", "Expected newline before pixel row 1"},
        {"! XPM2\n1 1 1 1\na c red\nb", "Unknown pixel key 'b' at row 0, column 0"},
        {one_pixel("c red") + "\n\n", "Unexpected data after pixel rows"},
    };
    for (const auto& [text, reason] : cases) {
        // Without this, a message from an earlier case could satisfy the check.
        test::clear_log();
        EXPECT_FALSE(decode(text)) << text;
        EXPECT_TRUE(test::contains(test::log(), reason)) << text;
    }
}

} // namespace
