#include "applications/services/gui/widget_scrollbar.h"

#include "applications/services/input/input.h"

namespace prop = gfx::prop;

namespace {

constexpr gfx::Part kScrollbar = gfx::Part::Scrollbar;
constexpr std::string_view kFade = "scrollbar-fade";
constexpr gfx::Coord kStepsPerScreen = 8;

void show_and_fade(Widget& widget) {
    widget.animate(kFade, {
                              .from = gfx::opaque,
                              .to = gfx::transparent,
                              .duration = 350,
                              .delay = 2000,
                              .path = gfx::ease_out,
                              .apply =
                                  [&widget](int32_t opacity) {
                                      widget.set(prop::bg_opacity,
                                                 static_cast<gfx::Opacity>(opacity), kScrollbar);
                                  },
                          });
}

bool draw_class_thumb(Widget& widget, const gfx::Painter& painter, const gfx::Area& track) {
    for (const gfx::Class* kind = &widget.kind(); kind; kind = kind->base) {
        if (const auto draw = widget_class_data(*kind).draw_scrollbar_thumb) {
            return draw(&widget, painter, track);
        }
    }
    return false;
}

gfx::Area default_thumb(const Widget& widget, const gfx::Area& track) {
    const int64_t travel = widget.scroll_top() + widget.scroll_bottom();
    if (travel <= 0) return track;
    const int64_t length =
        std::max<int64_t>(int64_t{widget.height()} * track.height() / (widget.height() + travel),
                          widget.get(prop::length, kScrollbar));
    const int64_t top = (widget.scroll_top() * (track.height() - length) + travel - 1) / travel;
    return gfx::Area::at(track.x1, gfx::clamp_coord(track.y1 + top), track.width(),
                         gfx::clamp_coord(length));
}

void draw_scrollbar(Widget& widget, const gfx::Painter& painter) {
    const gfx::RectLook thumb = widget.rect_look(kScrollbar);
    if (thumb.opacity == gfx::transparent ||
        (widget.scroll_top() <= 0 && widget.scroll_bottom() <= 0)) {
        return;
    }
    gfx::Area track = widget.area();
    track.x2 -= widget.get(prop::pad_right, kScrollbar);
    track.x1 = track.x2 - widget.get(prop::width, kScrollbar).value + 1;
    track.y1 += widget.get(prop::pad_top, kScrollbar);
    track.y2 -= widget.get(prop::pad_bottom, kScrollbar);
    // The track fades with the thumb.
    const int opacity = thumb.opacity * widget.get(prop::outline_opacity, kScrollbar) / 256;
    painter.fill(track, widget.get(prop::outline_color, kScrollbar),
                 static_cast<gfx::Opacity>(opacity));
    if (!draw_class_thumb(widget, painter, track)) {
        painter.draw_rect(default_thumb(widget, track), thumb);
    }
}

} // namespace

void Widget::on_event(gfx::Event& event) {
    if (!is_scrollbar_enabled) return;
    if (event.code == gfx::EventCode::ScrollBegin || event.code == gfx::EventCode::Scroll) {
        show_and_fade(*this);
    } else if (event.code == gfx::EventCode::DrawPost) {
        draw_scrollbar(*this, *event.painter);
    }
}

void widget_set_scrollbar_enabled(Widget* widget, bool enabled) {
    vesk_check(widget);
    widget->stop_animation(kFade);
    widget->set(prop::bg_opacity, gfx::transparent, kScrollbar);
    widget->is_scrollbar_enabled = enabled;
}

bool widget_input_feed_default(Widget& widget, const InputEvent& event) {
    if (!widget.is_scrollbar_enabled || event.type != InputTypeShort ||
        (event.key != InputKeyUp && event.key != InputKeyDown)) {
        return false;
    }
    // Up is the encoder's forward direction, so it moves on down the page.
    const gfx::Coord step = widget.display().height() / kStepsPerScreen;
    widget.scroll_by_bounded(0, event.key == InputKeyUp ? -step : step);
    return true;
}
