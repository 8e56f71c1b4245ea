/// Bitmap fonts in the binary ".font" format. A font never changes, so any thread may read it.
#pragma once

#include "lib/gfx/geometry.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace gfx {

struct Glyph {
    Coord advance = 0; ///< in 1/16 pixel
    Coord left = 0;    ///< from the pen to the left edge
    Coord bottom = 0;  ///< from the base line up to the bottom edge
    Coord width = 0;
    Coord height = 0;
    uint32_t id = 0;
};

class Font {
public:
    /// Null when `file` is damaged. The bytes are borrowed for the life of the font.
    static std::unique_ptr<Font> parse(std::span<const uint8_t> file);
    /// Null, with a line in the log, when the file is missing, damaged or too large.
    static std::unique_ptr<Font> load(const char* path);

    ~Font();

    Coord line_height() const;
    /// From the top of a line down to its base line.
    Coord ascent() const;
    std::optional<Glyph> glyph(char32_t letter) const;
    /// How far the pen moves for `letter` when `next` follows it; 0 for a letter the font lacks.
    Coord glyph_width(char32_t letter, char32_t next = 0) const;
    /// Unpacks a glyph into width x height opacities.
    void render(const Glyph& glyph, std::vector<uint8_t>& coverage) const;

private:
    struct Tables;

    explicit Font(std::unique_ptr<Tables> tables);

    std::unique_ptr<Tables> tables_;
};

} // namespace gfx
