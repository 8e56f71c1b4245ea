/*
 * Turns UTF-8 text into letters, breaks them into lines, measures these and draws them.
 * decode_text produces the letters, break_lines cuts them into views, and size and draw take such
 * views, so the decoded vector has to outlive its lines. Only shorten returns letters of its own.
 * Breaking and measuring rest on the same glyph widths, with letter space between letters but not
 * after the last.
 */
#include "lib/gfx/text.h"

#include <array>
#include <bit>
#include <charconv>

namespace gfx {
namespace {

// A text is set anew for each frame, and may come from a client: this bounds the memory it takes.
constexpr size_t kMaxLetters = 8192;
// Text beyond the last of these lines is dropped by break_lines.
constexpr size_t kMaxLines = 256;

constexpr std::array<Letter, 3> kEllipsis{{{U'.'}, {U'.'}, {U'.'}}};

/// Takes one letter off `text`; 0 for bytes that are none.
char32_t take_letter(std::string_view& text) {
    const auto first = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    // The leading ones of the first byte give the length of the sequence: none for ASCII, one for
    // a stray continuation byte. E2 82 AC has three, keeps the low four bits of E2, and adds six
    // bits from each of the others to make 20AC.
    const int length = std::countl_one(first);
    if (length == 0) return first;
    if (length == 1 || length > 4) return 0;
    char32_t code = first & (0x7FU >> length);
    for (int i = 1; i < length; ++i) {
        // The byte that does not belong stays in `text` and starts the next letter.
        if (text.empty() || (text.front() & 0xC0) != 0x80) return 0;
        code = code << 6 | (text.front() & 0x3FU);
        text.remove_prefix(1);
    }
    return code;
}

/// Takes "RRGGBB " off `text`, if that is how it starts.
std::optional<Rgb> take_color(std::string_view& text) {
    constexpr size_t digits = 6;
    uint32_t hex = 0;
    // The space is required, so at least seven characters have to be left. On failure `text` is
    // untouched, and the caller keeps the '#' as a letter.
    if (text.size() <= digits || text[digits] != ' ' ||
        std::from_chars(text.data(), text.data() + digits, hex, 16).ptr != text.data() + digits) {
        return std::nullopt;
    }
    text.remove_prefix(digits + 1);
    return rgb(hex);
}

bool is_blank(const Letter& letter) {
    return letter.code == U' ';
}

/// Where to end a line of which only `fitting` letters fit.
size_t break_position(Letters text, size_t fitting) {
    // Needs `fitting` to be less than the size of `text`, as it looks at the letter after the
    // break. In "ab cd" with 4 fitting, it goes back to 3, after the space.
    for (size_t end = fitting; end > 0; --end) {
        const char32_t last = text[end - 1].code;
        if (is_blank(text[end]) || last == U' ' || last == U'-') return end;
    }
    // A word too long for the line is split where it stops fitting. At least one letter is taken,
    // or break_lines would make no progress.
    return std::max<size_t>(fitting, 1);
}

Letters without_trailing_blanks(Letters line) {
    while (!line.empty() && is_blank(line.back())) line = line.first(line.size() - 1);
    return line;
}

} // namespace

std::vector<Letter> decode_text(std::string_view text, bool markup) {
    std::vector<Letter> letters;
    letters.reserve(std::min(text.size(), kMaxLetters));
    std::optional<Rgb> color;
    while (!text.empty() && letters.size() < kMaxLetters) {
        const char32_t code = take_letter(text);
        // "##" is a plain '#', "#RRGGBB " starts a colour and the next single '#' ends it: in
        // "#FF0000 hot# tea" only "hot" is red. A '#' that starts no colour is kept as a letter.
        if (markup && code == U'#') {
            if (text.starts_with('#')) {
                text.remove_prefix(1);
            } else if (color) {
                color.reset();
                continue;
            } else if ((color = take_color(text))) {
                continue;
            }
        }
        if (code != 0 && code != U'\r') letters.push_back({code, color});
    }
    return letters;
}

// `next` is there for kerning. A glyph without width gets no letter space either.
Coord Typesetter::advance(Letters line, size_t index) const {
    const char32_t next = index + 1 < line.size() ? line[index + 1].code : 0;
    const Coord width = font_.glyph_width(line[index].code, next);
    return width > 0 ? width + letter_space_ : 0;
}

Coord Typesetter::width(Letters line) const {
    int64_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) width += advance(line, i);
    // Each advance includes the space after its letter, so the last one is taken off: two letters
    // of 3 with a space of 1 make 7.
    return width > 0 ? clamp_coord(width - letter_space_) : 0;
}

Point Typesetter::size(std::span<const Letters> lines) const {
    Point size{0, clamp_coord(static_cast<int64_t>(lines.size()) * line_pitch() - line_space_)};
    for (const Letters line : lines) size.x = std::max(size.x, width(line));
    return size;
}

// The reverse of the height in `size`: with a pitch of 12 that includes a space of 2, a height of
// 34 gives 36 / 12 = 3 lines. The answer is at least 1, even when nothing fits.
size_t Typesetter::lines_in(Coord height) const {
    return static_cast<size_t>(
        std::max<Coord>((height + line_space_) / std::max<Coord>(line_pitch(), 1), 1));
}

// Counts letters up to a line feed or the first that would cross the limit. A limit of max_coord
// means no limit, and then no glyph is measured.
size_t Typesetter::fitting(Letters text, Coord width_limit) const {
    int64_t pen = 0;
    size_t count = 0;
    for (; count < text.size() && text[count].code != U'\n'; ++count) {
        if (width_limit < max_coord) {
            // The last letter of a line is not kerned with what follows it.
            if (pen + font_.glyph_width(text[count].code) > width_limit) break;
            pen += advance(text, count);
        }
    }
    return count;
}

std::vector<Letters> Typesetter::break_lines(Letters text, Coord width_limit) const {
    std::vector<Letters> lines;
    while (lines.size() < kMaxLines) {
        size_t end = fitting(text, width_limit);
        // Also true of an empty text, which gives one empty line, as does the rest after a final
        // line feed.
        if (end == text.size()) {
            lines.push_back(text);
            return lines;
        }
        if (text[end].code == U'\n') {
            lines.push_back(text.first(end));
            text = text.subspan(end + 1);
            continue;
        }
        end = break_position(text, end);
        lines.push_back(without_trailing_blanks(text.first(end)));
        while (end < text.size() && is_blank(text[end])) ++end;
        if (end == text.size()) return lines;
        // A line feed right after a soft break is swallowed, as that break has already ended the
        // line; otherwise an empty line would appear.
        text = text.subspan(text[end].code == U'\n' ? end + 1 : end);
    }
    return lines;
}

std::vector<Letter> Typesetter::shorten(Letters text, Coord width_limit) const {
    // Leaves room for the dots and the space before them: with a limit of 30, dots 3 wide and a
    // letter space of 1, that is 30 - 11 - 1 = 18. If nothing fits, the dots stand alone. Blanks
    // are trimmed so that the dots follow the word directly.
    const Letters kept = without_trailing_blanks(
        text.first(fitting(text, width_limit - width(kEllipsis) - letter_space_)));
    std::vector<Letter> line{kept.begin(), kept.end()};
    line.insert(line.end(), kEllipsis.begin(), kEllipsis.end());
    return line;
}

void Typesetter::draw(const Painter& painter, Point corner, Letters line, Rgb color,
                      Opacity opacity) const {
    // No glyph reaches back further than this from its pen.
    const Coord last_pen = painter.clip().x2 + font_.line_height();
    std::vector<uint8_t> coverage;
    Coord pen = corner.x;
    for (size_t i = 0; i < line.size() && pen <= last_pen; pen += advance(line, i++)) {
        const std::optional<Glyph> glyph = font_.glyph(line[i].code);
        // The pen still advances for a letter without a glyph, since that happens in the loop
        // header.
        if (!glyph) continue;
        // y grows downwards and `bottom` is measured up from the baseline: with an ascent of 10, a
        // glyph 8 high that reaches 2 below the baseline starts at 10 + 2 - 8 = 4.
        const Area area =
            Area::at(pen + glyph->left, corner.y + font_.ascent() - glyph->bottom - glyph->height,
                     glyph->width, glyph->height);
        // Glyphs outside the clip are not rendered, and `coverage` is reused from one glyph to the
        // next.
        if (!painter.clip().intersection(area).empty()) {
            font_.render(*glyph, coverage);
            painter.draw_mask(area, coverage, line[i].color.value_or(color), opacity);
        }
    }
}

} // namespace gfx
