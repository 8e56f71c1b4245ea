#include "applications/services/canvas/canvas_widgets.h"

#include "applications/services/canvas/rectangle_widget.h"
#include "applications/services/gui/modules/anim_player.h"
#include "lib/vesk/vesk.h"

namespace {

void show(Widget* widget, const CanvasImage& content) {
    auto* image = static_cast<Image*>(widget);
    image_set_source_no_cache(image, content.file_path.c_str());
    image_set_opacity(image, content.opacity);
}

void show(Widget* widget, const CanvasAnimPlayer& content) {
    auto* player = static_cast<AnimPlayer*>(widget);
    // A player that has finished its last section is paused; one that runs keeps its rhythm.
    if (anim_player_set_source(player, content.file_path.c_str()) &&
        anim_player_set_section(player, content.flags, content.section.c_str()) &&
        !player->timer.running()) {
        anim_player_start(player);
    }
    widget_set_opacity(player, content.opacity);
}

void show(Widget* widget, const CanvasText& content) {
    auto* label = static_cast<Label*>(widget);
    label_set_text(label, content.text_str);
    label_set_font(label, content.font_path.c_str());
    label_set_text_color(label, content.color);
    label->set(gfx::prop::width, content.width > 0 ? gfx::Length{content.width} : gfx::content);
    if (content.scroll_rate_cpm == 0) {
        label_set_long_content_mode(label, LabelLongContentModeClip);
        return;
    }
    label_set_long_content_anim_start_delay(label, content.scroll_start_delay);
    label_set_long_content_anim_repeat_delay(label, content.scroll_repeat_delay);
    label_set_long_content_mode(label, LabelLongContentModeScrollCircular);
    label_set_long_content_anim_speed(label, content.scroll_rate_cpm);
}

void show(Widget* widget, const CanvasCountdown& content) {
    auto* countdown = static_cast<Countdown*>(widget);
    countdown_set_text_color(countdown, content.color);
    countdown_set_text_font(countdown, SHARED_FONT("kelmo_superscript_7"));
    countdown_begin(countdown, content.timestamp, content.direction, content.hours);
}

void show(Widget* widget, const CanvasRectangle& content) {
    auto* rectangle = static_cast<RectangleWidget*>(widget);
    rectangle_widget_set_size(rectangle, content.width, content.height, content.radius);
    rectangle_widget_set_background(rectangle,
                                    static_cast<RectangleWidgetBackgroundType>(content.fill),
                                    content.fill_color[0], content.fill_color[1]);
    rectangle_widget_set_border(rectangle, content.border_width, content.border_color);
}

void show(Widget* widget, const CanvasRawImage& content) {
    auto* image = static_cast<Image*>(widget);
    image_set_source_raw(image, content.format, content.width, content.height, content.data);
    image_set_opacity(image, content.opacity);
}

/// Alignment puts the widget's anchor on the same point of its parent; the offset leads from there
/// to the element's position.
void canvas_widget_reanchor(Widget* widget, const CanvasElement& element) {
    const AlignBitmask anchor = widget_align_to_bitmask(element.align);
    const auto parent_point = [anchor](int32_t size, AlignBitmask middle, AlignBitmask end) {
        return anchor & end ? size : anchor & middle ? size / 2 : 0;
    };
    const Widget* root = widget_cast(widget->parent());
    widget_set_align(widget, element.align);
    widget_set_pos(widget,
                   element.x - parent_point(widget_get_max_width(root), AlignBitmaskHorCenter,
                                            AlignBitmaskRight),
                   element.y - parent_point(widget_get_max_height(root), AlignBitmaskVerCenter,
                                            AlignBitmaskBottom));
}

} // namespace

Widget* canvas_widget_alloc(Widget* root, CanvasElementType type) {
    switch (type) {
    case CanvasElementTypeImage:
    case CanvasElementTypeRawImage: return image_alloc(root);
    case CanvasElementTypeAnimPlayer: return anim_player_alloc(root);
    case CanvasElementTypeText: return label_alloc(root);
    case CanvasElementTypeCountdown: return countdown_alloc(root);
    case CanvasElementTypeRectangle: return rectangle_widget_alloc(root);
    }
    vesk_crash();
}

void canvas_widget_update(Widget* widget, const CanvasElement& element) {
    std::visit([widget](const auto& content) { show(widget, content); }, element.content);
    canvas_widget_reanchor(widget, element);
}
