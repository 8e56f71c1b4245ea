#include "applications/services/desktop/desktop_overlay.h"

DesktopOverlay::DesktopOverlay(Gui* gui) {
    const GuiLock lock;
    Widget* root = gui_get_root(gui, GuiLayerIdSystem, GuiDisplayIdFront);
    fade_out_widget_.reset(widget_alloc(root));
    fade_out_widget_->set_background(gfx::black).set_visible(false);

    mask_anim_.reset(anim_player_alloc(root));
    AnimPlayer* mask = mask_anim_.get();
    widget_set_visible(mask, false);
    widget_set_blend_mode(mask, WidgetBlendModeMultiply);
    anim_player_set_source(
        mask, "/ext/apps_assets/desktop/animations/horizontal_mask_transition_72x16.anim");
    anim_player_pause(mask);
    anim_player_set_frame_callback(mask, [mask](AnimFileFrameInfo frame) {
        // A frame that cannot be read would leave part of the display dark for good.
        if (frame.flags & (AnimFileFrameFlagFinished | AnimFileFrameFlagError)) {
            anim_player_pause(mask);
            widget_set_visible(mask, false);
        }
    });
}

void DesktopOverlay::show() {
    const GuiLock lock;
    Widget* fade = fade_out_widget_.get();
    const auto set_opacity = [fade](int32_t opacity) {
        fade->set(gfx::prop::bg_opacity, static_cast<gfx::Opacity>(opacity));
    };
    fade->set_visible(true);
    fade->animate(
        "fade",
        {.to = gfx::opaque, .duration = kFadeMs, .path = gfx::ease_in_out, .apply = set_opacity});
    show_requested_ = true;
}

void DesktopOverlay::hide(DesktopOverlayTransitionType transition) {
    const GuiLock lock;
    fade_out_widget_->set_visible(false);
    show_requested_ = false;

    const char* section =
        transition == DesktopOverlayTransitionTypeDown ? "left_to_right" : "right_to_left";
    if (transition != DesktopOverlayTransitionTypeNone &&
        anim_player_set_section(mask_anim_.get(), AnimFilePlayFlagNone, section)) {
        mask_anim_->set_visible(true);
        anim_player_start(mask_anim_.get());
    }
}
