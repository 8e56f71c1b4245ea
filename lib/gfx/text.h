/// Turns UTF-8 into lines of letters, and measures and draws them.
#pragma once

#include "lib/gfx/font.h"
#include "lib/gfx/painter.h"

namespace gfx {

struct Letter {
    char32_t code = 0;
    std::optional<Rgb> color{}; ///< none: that of the text as a whole
};

using Letters = std::span<const Letter>;

/// Bytes that are not UTF-8 are left out. With `markup`, "#RRGGBB words#" colours those words and
/// "##" stands for "#". What follows the 8192nd letter is dropped.
std::vector<Letter> decode_text(std::string_view text, bool markup);

class Typesetter {
public:
    Typesetter(const Font& font, Coord letter_space, Coord line_space)
        : font_{font}, letter_space_{letter_space}, line_space_{line_space} {}

    /// From the top of one line to the top of the next.
    Coord line_pitch() const { return font_.line_height() + line_space_; }
    Coord width(Letters line) const;
    Point size(std::span<const Letters> lines) const;
    /// How many lines `height` holds; at least one.
    size_t lines_in(Coord height) const;

    /// Breaks at line feeds and, to stay within `width_limit`, after a word where possible. There
    /// is always at least one line, and at most 256.
    std::vector<Letters> break_lines(Letters text, Coord width_limit) const;
    /// As much of the first line of `text` as fits into `width_limit` with "..." after it.
    std::vector<Letter> shorten(Letters text, Coord width_limit) const;

    void draw(const Painter& painter, Point corner, Letters line, Rgb color, Opacity opacity) const;

private:
    /// With the letter space; 0 for a letter that the font lacks.
    Coord advance(Letters line, size_t index) const;
    /// The number of letters before a line feed that fit into `width_limit`.
    size_t fitting(Letters text, Coord width_limit) const;

    const Font& font_;
    Coord letter_space_;
    Coord line_space_;
};

} // namespace gfx
