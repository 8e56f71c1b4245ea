/*
 * Lays out and draws a text that may wrap, end in dots or scroll. Measuring and drawing both
 * decode the text into letters, break them into lines and hand them to a typesetter built from the
 * current style, so no layout is stored. Changes to the text or its mode pass through
 * `text_changed`, which also starts the scrolling afresh. The animation only moves
 * `scroll_offset_`, which `draw` adds to each line.
 */
#include "lib/gfx/label.h"

#include "lib/gfx/text.h"

namespace gfx {
namespace {

constexpr std::string_view kScrollAnimation = "gfx-label-scroll";
constexpr uint32_t kDefaultMsPerPixel = 25;
/// How long a text that scrolls to and fro rests at each end, at least.
constexpr uint32_t kTurnDelayMs = 300;

Typesetter typesetter_of(const Object& label) {
    return {label.font(), label.get(prop::text_letter_space), label.get(prop::text_line_space)};
}

bool breaks_lines(LongMode mode) {
    return mode == LongMode::Wrap || mode == LongMode::Dots;
}

} // namespace

const Class label_class{.name = "label", .base = &object_class};

Label::Label(Object* parent, const Class& kind) : Object{parent, kind} {}

void Label::set_text(std::string_view text) {
    // Setting the same text again must not throw a running scroll back to its start.
    if (text != text_) {
        text_ = text;
        text_changed();
    }
}

void Label::set_long_mode(LongMode mode) {
    if (std::exchange(long_mode_, mode) != mode) text_changed();
}

void Label::set_recolor(bool enable) {
    if (std::exchange(recolor_, enable) != enable) text_changed();
}

void Label::set_scroll_timing(const ScrollTiming& timing) {
    if (std::exchange(timing_, timing) != timing) restart_scrolling();
}

Coord Label::text_width() const {
    const Typesetter typesetter = typesetter_of(*this);
    return typesetter.size(typesetter.break_lines(decode_text(text_, recolor_), max_coord)).x;
}

Coord Label::scroll_gap() const {
    return 3 * font().glyph_width(U' ', U' ');
}

void Label::on_event(Event& event) {
    // Whether and how far the text scrolls depends on the inner width and the font.
    if (event.code == EventCode::SizeChanged || event.code == EventCode::StyleChanged) {
        restart_scrolling();
    }
}

Point Label::own_size(Coord width_limit) const {
    const Typesetter typesetter = typesetter_of(*this);
    const std::vector<Letter> letters = decode_text(text_, recolor_);
    Point size = typesetter.size(typesetter.break_lines(letters, max_coord));
    // Text that does not fit takes all the width there is, so it breaks alike when it is drawn.
    if (breaks_lines(long_mode_) && size.x > width_limit) {
        size = {width_limit, typesetter.size(typesetter.break_lines(letters, width_limit)).y};
    }
    return size;
}

void Label::draw(const Painter& painter) {
    const Opacity opacity = get(prop::text_opacity);
    if (opacity == transparent || text_.empty()) return;
    const Area box = inner_area();
    const Typesetter typesetter = typesetter_of(*this);
    const std::vector<Letter> letters = decode_text(text_, recolor_);
    // The lines are views into `letters`, which therefore has to outlive the drawing.
    std::vector<Letters> lines = typesetter.break_lines(letters, max_coord);
    const Coord full_width = typesetter.size(lines).x;
    const bool too_wide = full_width > box.width();
    if (too_wide && breaks_lines(long_mode_)) lines = typesetter.break_lines(letters, box.width());
    // Declared out here because the last line is a view into it until the loop below is done.
    std::vector<Letter> last_line;
    if (const size_t room = typesetter.lines_in(box.height());
        long_mode_ == LongMode::Dots && lines.size() > room) {
        lines.resize(room);
        const Letters rest{lines.back().data(), letters.data() + letters.size()};
        lines.back() = last_line = typesetter.shorten(rest, box.width());
    }

    const Area& clip = painter.clip();
    // Cuts only at the sides of the box; above and below, the painter's own limits stay.
    const Painter inside = too_wide ? painter.clipped({box.x1, clip.y1, box.x2, clip.y2}) : painter;
    const auto alignment = static_cast<Coord>(get(prop::text_align));
    const Rgb color = get(prop::text_color);
    Point corner{0, box.y1};
    for (size_t i = 0; i < lines.size() && corner.y <= clip.y2; ++i) {
        const Coord spare = alignment != 0 ? box.width() - typesetter.width(lines[i]) : 0;
        // Alignment 0, 1 or 2 puts none, half or all of the spare width before the line: 30 spare
        // pixels give 0, 15 or 30. A line that is too wide starts at the left edge.
        corner.x = box.x1 + scroll_offset_ + std::max<Coord>(spare, 0) * alignment / 2;
        typesetter.draw(inside, corner, lines[i], color, opacity);
        if (too_wide && long_mode_ == LongMode::ScrollCircular) {
            // The second copy follows at the distance that the animation travels, so the jump back
            // to offset 0 can't be seen.
            corner.x += full_width + scroll_gap();
            typesetter.draw(inside, corner, lines[i], color, opacity);
        }
        corner.y += typesetter.line_pitch();
    }
}

void Label::text_changed() {
    invalidate();
    request_layout();
    restart_scrolling();
}

void Label::restart_scrolling() {
    // The old animation stops before the offset returns to 0. The early returns below then leave
    // the text at rest.
    stop_animation(kScrollAnimation);
    const auto show = [this](Coord offset) {
        if (std::exchange(scroll_offset_, offset) != offset) invalidate();
    };
    show(0);
    const bool circular = long_mode_ == LongMode::ScrollCircular;
    if (!circular && long_mode_ != LongMode::Scroll) return;
    const Coord full_width = text_width();
    const Coord excess = full_width - inner_area().width();
    if (excess <= 0) return;
    // A text of 200 in a box of 150 with a gap of 12 travels 212 in a circle, or 50 to and fro. By
    // default those 50 pixels take 1250 ms.
    const Coord distance = circular ? full_width + scroll_gap() : excess;
    Animation animation{
        .to = -distance,
        .duration = timing_.duration != 0 ? timing_.duration
                                          : static_cast<uint32_t>(distance) * kDefaultMsPerPixel,
        .delay = timing_.start_delay,
        .repeat = true,
        .repeat_delay = timing_.repeat_delay,
        .apply = show,
    };
    // To and fro, the way back takes as long as the way there, and a shorter repeat delay is
    // raised to the minimum rest.
    if (!circular) {
        animation.reverse_duration = animation.duration;
        animation.reverse_delay = kTurnDelayMs;
        animation.repeat_delay = std::max(timing_.repeat_delay, kTurnDelayMs);
    }
    animate(kScrollAnimation, std::move(animation));
}

} // namespace gfx
