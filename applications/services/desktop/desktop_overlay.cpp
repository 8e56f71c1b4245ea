/*
 * Hides a change of apps behind two widgets on the front display's system layer: a black cover
 * whose opacity is animated, and a mask animation blended over whatever lies beneath. Showing
 * fades the cover in and sets a flag; hiding drops the cover at once, clears the flag and may play
 * one section of the mask as a wipe.
 */
#include "applications/services/desktop/desktop_overlay.h"

DesktopOverlay desktop_overlay_alloc(Gui* gui) {
    DesktopOverlay overlay;
    const GuiLock lock;
    Widget* root = gui_get_root(gui, GuiLayerIdSystem, GuiDisplayIdFront);
    overlay.fade_out_widget.reset(widget_alloc(root));
    overlay.fade_out_widget->set_background(gfx::black).set_visible(false);

    overlay.mask_anim.reset(anim_player_alloc(root));
    AnimPlayer* mask = overlay.mask_anim.get();
    widget_set_visible(mask, false);
    // Multiplying keeps what lies under the white of a mask frame and blackens what lies under its
    // black, so the frames alone shape the wipe.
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
    return overlay;
}

void desktop_overlay_show(DesktopOverlay* overlay) {
    const GuiLock lock;
    Widget* fade = overlay->fade_out_widget.get();
    const auto set_opacity = [fade](int32_t opacity) {
        fade->set(gfx::prop::bg_opacity, static_cast<gfx::Opacity>(opacity));
    };
    fade->set_visible(true);
    fade->animate("fade", {.to = gfx::opaque,
                           .duration = DesktopOverlay::kFadeMs,
                           .path = gfx::ease_in_out,
                           .apply = set_opacity});
    // Stays set until the next hide, which is how the desktop knows that a switch is under way and
    // does not begin a second fade.
    overlay->show_requested = true;
}

void desktop_overlay_hide(DesktopOverlay* overlay, DesktopOverlayTransitionType transition) {
    const GuiLock lock;
    overlay->fade_out_widget->set_visible(false);
    overlay->show_requested = false;

    const char* section =
        transition == DesktopOverlayTransitionTypeDown ? "left_to_right" : "right_to_left";
    // If the section cannot be set, the mask stays hidden and the display is simply uncovered, as
    // it is without a transition.
    if (transition != DesktopOverlayTransitionTypeNone &&
        anim_player_set_section(overlay->mask_anim.get(), AnimFilePlayFlagNone, section)) {
        overlay->mask_anim->set_visible(true);
        anim_player_start(overlay->mask_anim.get());
    }
}
