/*
 * Lays a still of the display, an animated mask and a row of icon and text over one another in one
 * widget. Showing takes the still, plays the mask once and drops the row in after a short wait;
 * hiding fades the whole widget and then makes it invisible. pause_overlay_show() begins by
 * stopping what the last call left running.
 */
#include "applications/main/kelmo/widgets/pause_overlay.h"

#include "lib/vesk/check.h"

namespace prop = gfx::prop;

namespace {

constexpr gfx::Class pause_overlay_lvgl_class = full_size_class("widget-pause-overlay");

// Shared by the alignment and the end of the drop, so the row lands where it was aligned, three
// pixels below its start at -4.
constexpr gfx::Coord kTextY = -1;

void drop_text_in(PauseOverlay* overlay) {
    overlay->layout->set_visible(true);
    overlay->animate("entry", {.from = -4,
                               .to = kTextY,
                               .duration = 333,
                               .path = {614, 0, 307, 3072},
                               .apply = animating(overlay->layout, prop::y)});
}

void appear(PauseOverlay* overlay) {
    snap_image_capture_display(overlay->snap);
    overlay->pause_img->animate("blink", {.from = gfx::opaque,
                                          .duration = 666,
                                          .delay = 416,
                                          .path = gfx::ease_in_out,
                                          .reverse_duration = 666,
                                          .repeat = true,
                                          .apply = animating(overlay->pause_img, prop::opacity)});
    overlay->layout->set_visible(false);
    overlay->animate("wait", {.delay = 83, .completed = [overlay] { drop_text_in(overlay); }});
    anim_player_play_once(overlay->mask);
    // An earlier fade has left the opacity at its low end.
    overlay->set(prop::opacity, gfx::opaque).set_visible(true);
}

void fade_out(PauseOverlay* overlay) {
    overlay->animate("fade", {.from = gfx::opaque,
                              .duration = 200,
                              .path = gfx::ease_in_out,
                              .apply = animating(overlay, prop::opacity),
                              .completed = [overlay] { overlay->set_visible(false); }});
}

} // namespace

PauseOverlay::PauseOverlay(gfx::Object* parent)
    : Widget{parent, pause_overlay_lvgl_class},
      pause_img{create_image(layout, "/ext/apps_assets/kelmo/images/pause_5x5.image")} {
    snap_image_set_effect(snap, SnapImageEffectBlur, 255);
    snap_image_set_effect(snap, SnapImageEffectDim, 160);
    anim_player_set_source(mask, "/ext/apps_assets/kelmo/animations/transition_pause_72x16.anim");
    anim_player_pause(mask);
    // Where the mask is black, adding it leaves the still unchanged.
    widget_set_blend_mode(mask, WidgetBlendModeAdditive);
    layout->align(gfx::Align::Center, 0, kTextY);
    create_white_text(layout, "PAUSED");
    set_visible(false);
}

PauseOverlay* pause_overlay_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<PauseOverlay>(parent);
}

void pause_overlay_show(PauseOverlay* overlay, bool show) {
    // Without this, a fade still under way would end by hiding an overlay that has just been shown
    // again. The blink runs on the image, which needs its own stop.
    overlay->stop_animations();
    overlay->pause_img->stop_animations();
    if (show) {
        appear(overlay);
    } else {
        fade_out(overlay);
    }
}
