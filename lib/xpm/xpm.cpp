/*
 * Turns XPM2 text into pixel bytes in one of two formats. The header gives the sizes, each colour
 * line becomes a table entry with one colour per output format, and each pixel row is cut into
 * keys that are looked up in that table. The stages share the `Xpm` object and must run in that
 * order, since each starts at the stored cursor. Each works on a copy of that cursor, so a failure
 * leaves the stored position unchanged.
 */
#include "lib/xpm/xpm.h"

#include "lib/toolbox/color.h"
#include "lib/vesk/vesk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>

namespace {

constexpr char TAG[] = "Xpm";

// These limits also bound the output: 1024 by 1024 pixels of 4 bytes make 4 MiB at most.
constexpr unsigned kMaxSide = 1024;
constexpr unsigned kMaxColors = 256;
constexpr unsigned kMaxCharsPerPixel = 10;

// The values index `xpm_color_type_keys` and the columns of `xpm_color_type_ranks`, so all three
// must keep the same order.
enum XpmColorType : uint8_t {
    XpmColorTypeColored,
    XpmColorTypeGrayscale,
    XpmColorTypeGrayscale4Bit,
    XpmColorTypeMonochrome,
    XpmColorTypesCount,
};

constexpr std::string_view xpm_color_type_keys[XpmColorTypesCount] = {"c", "g", "g4", "m"};

/// How well each colour type suits a pixel format; lower is better.
constexpr uint8_t xpm_color_type_ranks[XpmPixelFormatsCount][XpmColorTypesCount] = {
    {0, 1, 2, 3},
    {2, 0, 1, 3},
};

struct XpmPresetColor {
    std::string_view name;
    Color color;
};

// Channels stand in the order blue, green, red, alpha, hence red is {0, 0, 255, 255}. Names must
// be in lower case, because the comparison lowers only the text that was read.
constexpr XpmPresetColor xpm_preset_colors[] = {
    {"none", {0, 0, 0, 0}},         {"black", {0, 0, 0, 255}},      {"white", {255, 255, 255, 255}},
    {"red", {0, 0, 255, 255}},      {"green", {0, 255, 0, 255}},    {"blue", {255, 0, 0, 255}},
    {"yellow", {0, 255, 255, 255}}, {"cyan", {255, 255, 0, 255}},   {"magenta", {255, 0, 255, 255}},
    {"gray", {128, 128, 128, 255}}, {"grey", {128, 128, 128, 255}},
};

// `pixel_size` must equal the number of bytes that `write` stores: it sets both the buffer's size
// and the distance between pixels.
struct XpmPixelWriter {
    void (*write)(uint8_t* pixel, Color color);
    size_t pixel_size;
};

void write_bgra(uint8_t* pixel, Color color) {
    pixel[0] = color.b;
    pixel[1] = color.g;
    pixel[2] = color.r;
    pixel[3] = color.a;
}

void write_luminance_alpha(uint8_t* pixel, Color color) {
    pixel[0] = color_rgb_to_l8(color);
    pixel[1] = color.a;
}

// Indexed by `XpmPixelFormat`, so the order must follow that enumeration.
constexpr XpmPixelWriter xpm_pixel_writers[XpmPixelFormatsCount] = {
    {write_bgra, 4},
    {write_luminance_alpha, 2},
};

using XpmColors = std::array<Color, XpmPixelFormatsCount>;

struct XpmColorTableItem {
    // Points into the caller's text, which must therefore outlive the table.
    std::string_view key;
    XpmColors colors{};
};

/// The text that is still to be read.
class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_{text} {}

    bool at_end() const { return rest_.empty(); }

    /// The next token of this line; empty at the line's end.
    std::string_view token() {
        // A line feed is not among the blanks, so the cursor stops in front of it and the second
        // step takes nothing. The carriage return of "\r\n" may be skipped here; `skip_line_end`
        // then accepts the bare "\n".
        take(rest_.find_first_not_of(" \t\v\f\r"));
        return take(rest_.find_first_of(" \t\v\f\r\n"));
    }

    /// The next `length` characters, or fewer when the line ends among them.
    std::string_view key(size_t length) {
        // Blanks count as ordinary key characters here, unlike in `token`.
        size_t count = 0;
        while (count < length && count < rest_.size() && line_end_length(count) == 0) ++count;
        return take(count);
    }

    // False, with nothing consumed, when the cursor is at the end of the text or at any other
    // character, blanks included.
    bool skip_line_end() { return !take(line_end_length(0)).empty(); }

private:
    size_t line_end_length(size_t position) const {
        const std::string_view text = rest_.substr(position);
        return text.starts_with("\r\n") ? 2 : text.starts_with('\n');
    }

    std::string_view take(size_t count) {
        // `substr` clamps the count, so the `npos` of a failed search takes all the remaining
        // text.
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    std::string_view rest_;
};

/// The precision argument of "%.*s".
int length(std::string_view text) {
    return static_cast<int>(text.size());
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
    // With both ends given, `std::equal` also compares the lengths, so "re" does not match "red".
    // The `unsigned char` parameters keep `std::tolower` defined for bytes above 127.
    return std::equal(text.begin(), text.end(), lower_case.begin(), lower_case.end(),
                      [](unsigned char left, char right) { return std::tolower(left) == right; });
}

/// Digits only. A number too large for the type gives the largest value, which no range admits.
std::optional<unsigned> parse_digits(std::string_view text, int base) {
    // On overflow `from_chars` leaves the value untouched and still moves past all the digits, so
    // this initial value is what the caller gets. A sign, a "0x" prefix or an empty text is
    // refused.
    unsigned value = UINT_MAX;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error == std::errc::invalid_argument || stop != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Color> parse_hex_color(std::string_view digits) {
    // The three channels share the digits equally, from 1 digit each (#RGB) to 4 (#RRRRGGGGBBBB).
    const size_t width = digits.size() / 3;
    if (digits.size() % 3 != 0 || width < 1 || width > 4) return std::nullopt;
    uint8_t rgb[3];
    for (size_t channel = 0; channel < 3; ++channel) {
        const auto value = parse_digits(digits.substr(channel * width, width), 16);
        if (!value) return std::nullopt;
        // Scales the channel's full range to 0 to 255, rounding down: the three digits 800 give
        // 2048 * 255 / 4095 = 127, and the single digit F gives 15 * 255 / 15 = 255. Even four
        // digits, 65535 * 255, fit in 32 bits.
        rgb[channel] = static_cast<uint8_t>(*value * 255 / ((1U << (4 * width)) - 1));
    }
    return Color{rgb[2], rgb[1], rgb[0], 255};
}

std::optional<Color> parse_color(std::string_view value) {
    // After '#' the value must be hexadecimal; it is not tried as a name.
    if (value.starts_with('#')) return parse_hex_color(value.substr(1));
    for (const XpmPresetColor& preset : xpm_preset_colors) {
        if (equals_ignoring_case(value, preset.name)) return preset.color;
    }
    return std::nullopt;
}

std::optional<XpmColorType> parse_color_type(std::string_view key) {
    for (uint8_t type = 0; type < XpmColorTypesCount; ++type) {
        if (equals_ignoring_case(key, xpm_color_type_keys[type])) {
            return static_cast<XpmColorType>(type);
        }
    }
    return std::nullopt;
}

std::optional<XpmHeaderData> parse_header(Cursor& cursor) {
    // The operands consume the line from left to right, so their order is the grammar. Anything
    // but blanks after "xpm2" makes `skip_line_end` fail.
    if (cursor.token() != "!" || !equals_ignoring_case(cursor.token(), "xpm2") ||
        !cursor.skip_line_end()) {
        VESK_LOG_E(TAG, "Missing or malformed XPM2 signature line");
        return std::nullopt;
    }

    // Same order as the values in the text and the fields of `XpmHeaderData`: width, height,
    // colours, characters per pixel.
    constexpr std::array limits{kMaxSide, kMaxSide, kMaxColors, kMaxCharsPerPixel};
    std::array<unsigned, limits.size()> values{};
    // Range errors are held back until all four values are read, so "1025 1" is reported as two
    // values instead of four, not as out of range.
    bool in_range = true;
    for (size_t i = 0; i < values.size(); ++i) {
        const auto value = parse_digits(cursor.token(), 10);
        if (!value) {
            VESK_LOG_E(TAG, "Expected 4 header values, got %d", static_cast<int>(i));
            return std::nullopt;
        }
        values[i] = *value;
        in_range &= *value >= 1 && *value <= limits[i];
    }
    if (!in_range) {
        VESK_LOG_E(TAG, "Header contains invalid value(s)");
        return std::nullopt;
    }
    // This also skips trailing blanks. The line's end stays unread, because the first colour entry
    // expects it.
    if (const std::string_view extra = cursor.token(); !extra.empty()) {
        VESK_LOG_E(TAG, "Unexpected token after header: '%.*s'", length(extra), extra.data());
        return std::nullopt;
    }
    return XpmHeaderData{values[0], values[1], values[2], values[3]};
}

/// Reads the (type, value) pairs up to the line's end and picks the best for each pixel format.
std::optional<XpmColors> parse_color_pairs(Cursor& cursor) {
    // Stays empty until a pair yields a colour, so a line that has none, or just symbolic names,
    // is refused.
    std::optional<XpmColors> colors;
    std::array<uint8_t, XpmPixelFormatsCount> best_ranks{UINT8_MAX, UINT8_MAX};

    for (std::string_view key = cursor.token(); !key.empty(); key = cursor.token()) {
        const std::string_view value = cursor.token();
        if (value.empty()) {
            VESK_LOG_E(TAG, "Missing value for color type '%.*s'", length(key), key.data());
            return std::nullopt;
        }
        if (equals_ignoring_case(key, "s")) {
            continue; // a symbolic name says nothing about the colour
        }
        const auto type = parse_color_type(key);
        if (!type) {
            VESK_LOG_E(TAG, "Unknown color type '%.*s'", length(key), key.data());
            return std::nullopt;
        }
        const auto color = parse_color(value);
        if (!color) {
            VESK_LOG_E(TAG, "Failed to parse color value '%.*s' for type '%.*s'", length(value),
                       value.data(), length(key), key.data());
            return std::nullopt;
        }
        if (!colors) colors.emplace();
        for (size_t format = 0; format < XpmPixelFormatsCount; ++format) {
            // With `<=`, the later of two pairs of equal rank wins: "c red c grey" gives grey. The
            // first colour beats the initial UINT8_MAX whatever its type.
            if (const uint8_t rank = xpm_color_type_ranks[format][*type];
                rank <= best_ranks[format]) {
                best_ranks[format] = rank;
                (*colors)[format] = *color;
            }
        }
    }
    return colors;
}

std::optional<XpmColorTableItem> parse_color_entry(Cursor& cursor, unsigned key_length,
                                                   size_t index) {
    // Each entry takes the line end before it, not the one after it, so the text may stop right
    // after its last line.
    if (!cursor.skip_line_end()) {
        VESK_LOG_E(TAG, "Expected newline before color entry %zu", index);
        return std::nullopt;
    }
    // Read by length and not as a token, since a key may contain or consist of blanks.
    const std::string_view key = cursor.key(key_length);
    if (key.size() < key_length) {
        VESK_LOG_E(TAG, "Color entry %zu: expected key of %u chars, got '%.*s'", index, key_length,
                   length(key), key.data());
        return std::nullopt;
    }
    const auto colors = parse_color_pairs(cursor);
    return colors ? std::optional{XpmColorTableItem{key, *colors}} : std::nullopt;
}

} // namespace

struct Xpm {
    Cursor cursor; ///< stands after the last section that was decoded, pixels apart
    // Set once the whole header has passed its checks; the later stages treat its absence as
    // misuse.
    std::optional<XpmHeaderData> header_data{};
    // Between calls it is either empty or complete, which lets `xpm_decode_pixels` test just for
    // emptiness.
    std::vector<XpmColorTableItem> color_table{};

    bool decode_row(Cursor& pixels, size_t row, XpmPixelFormat format, uint8_t* out) const;
};

// Writes `width` pixels to `out`, which must have room for them. Characters left over at the end
// of a row are not noticed here: they fail the line-end check of the next row, or the final check
// in `xpm_decode_pixels`.
bool Xpm::decode_row(Cursor& pixels, size_t row, XpmPixelFormat format, uint8_t* out) const {
    if (!pixels.skip_line_end()) {
        VESK_LOG_E(TAG, "Expected newline before pixel row %zu", row);
        return false;
    }
    const XpmPixelWriter& writer = xpm_pixel_writers[format];
    for (size_t column = 0; column < header_data->width; ++column) {
        const std::string_view key = pixels.key(header_data->chars_per_pixel);
        if (key.size() < header_data->chars_per_pixel) {
            VESK_LOG_E(TAG, "Pixel row %zu ended early at column %zu (expected %u pixel keys)", row,
                       column, header_data->width);
            return false;
        }
        // If two entries have the same key, the first one applies.
        const auto item = std::find_if(color_table.begin(), color_table.end(),
                                       [key](const auto& entry) { return entry.key == key; });
        if (item == color_table.end()) {
            VESK_LOG_E(TAG, "Unknown pixel key '%.*s' at row %zu, column %zu", length(key),
                       key.data(), row, column);
            return false;
        }
        writer.write(out + column * writer.pixel_size, item->colors[format]);
    }
    return true;
}

XpmPtr xpm_alloc(const char* data) {
    vesk_check(data);
    return XpmPtr{new Xpm{Cursor{data}}};
}

void xpm_free(Xpm* xpm) {
    vesk_check(xpm);
    delete xpm;
}

bool xpm_decode_header(Xpm* xpm) {
    vesk_check(xpm);
    // Once the header is decoded, further calls succeed without reading anything.
    if (!xpm->header_data) {
        Cursor cursor = xpm->cursor;
        xpm->header_data = parse_header(cursor);
        if (!xpm->header_data) return false;
        xpm->cursor = cursor;
    }
    return true;
}

XpmHeaderData xpm_get_header_data(const Xpm* xpm) {
    vesk_check(xpm && xpm->header_data);
    return *xpm->header_data;
}

bool xpm_decode_colors(Xpm* xpm) {
    const XpmHeaderData header = xpm_get_header_data(xpm);
    Cursor cursor = xpm->cursor;
    // The table's size doubles as the index of the next entry. When the table is already full, the
    // loop is skipped and the call succeeds again.
    while (xpm->color_table.size() < header.colors_count) {
        const auto item =
            parse_color_entry(cursor, header.chars_per_pixel, xpm->color_table.size());
        if (!item) {
            // Drops the partial table; otherwise `xpm_decode_pixels` would accept it, and a
            // repeated call would resume at the wrong entry.
            xpm->color_table.clear();
            return false;
        }
        xpm->color_table.push_back(*item);
    }
    xpm->cursor = cursor;
    return true;
}

std::optional<std::vector<uint8_t>> xpm_decode_pixels(Xpm* xpm, XpmPixelFormat format) {
    const XpmHeaderData header = xpm_get_header_data(xpm);
    vesk_check(!xpm->color_table.empty() && format < XpmPixelFormatsCount);

    const size_t stride = header.width * xpm_pixel_writers[format].pixel_size;
    std::vector<uint8_t> pixels(stride * header.height);
    // The copy is never stored back, so the reader stays at the first pixel row, ready for another
    // format.
    Cursor cursor = xpm->cursor;
    for (size_t row = 0; row < header.height; ++row) {
        if (!xpm->decode_row(cursor, row, format, &pixels[row * stride])) return std::nullopt;
    }
    // One line end after the last row is optional, hence the ignored result. A second one, or a
    // trailing blank, counts as unexpected data.
    cursor.skip_line_end();
    if (!cursor.at_end()) {
        VESK_LOG_E(TAG, "Unexpected data after pixel rows");
        return std::nullopt;
    }
    return pixels;
}
