#include "applications/services/gui/modules/transition_overlay.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;

namespace {

constexpr gfx::Class transition_overlay_lvgl_class = full_size_class("widget-transition-overlay");

constexpr gfx::BlendMode blend_modes[] = {gfx::BlendMode::Normal, gfx::BlendMode::Multiply,
                                          gfx::BlendMode::Additive};
constexpr int32_t kPressDepth = 3;

void set_depth(TransitionOverlay* overlay, int32_t y) {
    widget_set_pos_y(overlay->snap, y);
    if (overlay->press_widget) widget_set_pos_y(overlay->press_widget, y);
}

/// The frozen picture goes when the cover is complete, so that the live one is uncovered.
void set_cover(TransitionOverlay* overlay, int32_t cover) {
    overlay->color->set(prop::bg_opacity, static_cast<gfx::Opacity>(cover));
    if (cover == gfx::opaque) overlay->snap->set_visible(false);
}

void start_cover(TransitionOverlay* overlay) {
    const TransitionOverlayPreset& preset = overlay->preset;
    const bool is_mask = preset.type == TransitionOverlayTypeMask;
    gfx::Object* cover = is_mask ? overlay->mask : overlay->color;
    cover->set(prop::blend_mode, blend_modes[preset.blend_mode]).set_visible(true);
    if (is_mask) anim_player_start(overlay->mask);
    overlay->animate("cover", {
                                  .to = gfx::opaque,
                                  .duration = preset.timings.in_ms,
                                  .path = is_mask ? gfx::linear : gfx::ease_in_out,
                                  .reverse_duration = preset.timings.out_ms,
                                  .apply = [overlay](int32_t value) { set_cover(overlay, value); },
                                  .completed = [overlay] { overlay->set_visible(false); },
                              });
}

void start_press(TransitionOverlay* overlay) {
    overlay->animate("press", {
                                  .to = kPressDepth,
                                  .duration = overlay->preset.timings.in_ms,
                                  .path = gfx::ease_in,
                                  .reverse_duration = overlay->preset.timings.in_ms,
                                  .apply = [overlay](int32_t y) { set_depth(overlay, y); },
                              });
}

} // namespace

TransitionOverlay::TransitionOverlay(gfx::Object* parent)
    : Widget{parent, transition_overlay_lvgl_class} {
    color->set_size(full, full);
    set_visible(false);
}

TransitionOverlay* transition_overlay_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<TransitionOverlay>(parent);
}

void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset& preset) {
    vesk_check(overlay && preset.blend_mode < std::size(blend_modes));
    overlay->preset = preset;
    if (preset.type == TransitionOverlayTypeMask) {
        anim_player_set_source(overlay->mask, preset.file_path);
        anim_player_pause(overlay->mask);
    } else {
        overlay->color->set(prop::bg_color, to_rgb(preset.color));
    }
}

void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget) {
    vesk_check(overlay);
    overlay->press_widget = widget;
}

void transition_overlay_show(TransitionOverlay* overlay) {
    vesk_check(overlay);
    overlay->stop_animations();
    anim_player_pause(overlay->mask);
    anim_player_set_section(overlay->mask, AnimFilePlayFlagNone, kAnimFileDefaultSection);
    set_depth(overlay, 0);

    snap_image_capture_display(overlay->snap);
    overlay->snap->set_visible(true);
    overlay->color->set_visible(false);
    overlay->mask->set_visible(false);
    overlay->set_visible(true);
}

void transition_overlay_start(TransitionOverlay* overlay) {
    vesk_check(overlay);
    if (!overlay->visible()) return;
    start_cover(overlay);
    if (overlay->preset.effect == TransitionOverlayEffectPress) start_press(overlay);
}
