#pragma once

#include "lib/gfx/object.h"

#include <string>

namespace gfx {

extern const Class label_class;

/// What a label does with text that does not fit.
enum class LongMode : uint8_t {
    Wrap,           ///< breaks lines
    Dots,           ///< breaks lines and ends the last one that fits with "..."
    Scroll,         ///< to the end and back
    ScrollCircular, ///< round and round, with a gap of three spaces
    Clip,
};

/// How a label scrolls, in milliseconds.
struct ScrollTiming {
    uint32_t start_delay = 0;
    uint32_t repeat_delay = 0;
    uint32_t duration = 0; ///< of one pass; 0 moves at 40 pixels a second

    bool operator==(const ScrollTiming&) const = default;
};

/// UTF-8 text of one or more lines.
class Label : public Object {
public:
    explicit Label(Object* parent, const Class& kind = label_class);

    void set_text(std::string_view text);
    const std::string& text() const { return text_; }
    void set_long_mode(LongMode mode);
    LongMode long_mode() const { return long_mode_; }
    /// Lets "#RRGGBB some words#" colour those words; "##" then stands for "#".
    void set_recolor(bool enable);
    /// A change starts the scrolling afresh.
    void set_scroll_timing(const ScrollTiming& timing);
    const ScrollTiming& scroll_timing() const { return timing_; }
    /// The width of the longest line when no line is broken.
    Coord text_width() const;
    /// The width of the gap in a circular scroll.
    Coord scroll_gap() const;

protected:
    void on_event(Event& event) override;
    void draw(const Painter& painter) override;
    Point own_size(Coord width_limit) const override;

private:
    void text_changed();
    void restart_scrolling();

    std::string text_;
    ScrollTiming timing_;
    Coord scroll_offset_ = 0;
    LongMode long_mode_ = LongMode::Wrap;
    bool recolor_ = false;
};

} // namespace gfx
