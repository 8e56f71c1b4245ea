/*
 * Covers a change of scene on the front display with an overlay chosen by the type of transition.
 * The old scene prepares the overlay, which hides the display while the next scene builds its
 * widgets, and the new scene then starts it to uncover itself.
 */
#include "applications/main/kelmo/kelmo_i.h"

namespace {

constexpr TransitionOverlayPreset mask(const char* path, TransitionOverlayBlendMode blend_mode,
                                       TransitionOverlayTimings timings) {
    return {.type = TransitionOverlayTypeMask,
            .blend_mode = blend_mode,
            .timings = timings,
            .file_path = path};
}

constexpr TransitionOverlayPreset flash(const char* path, TransitionOverlayTimings timings) {
    return mask(path, TransitionOverlayBlendModeAdd, timings);
}

// A flash with the press effect, for transitions that answer a key.
constexpr TransitionOverlayPreset press(const char* path) {
    TransitionOverlayPreset preset = flash(path, {100, 1000});
    preset.effect = TransitionOverlayEffectPress;
    return preset;
}

// Indexed by `KelmoTransitionType`, so the entries must keep the order of the enum. The first one
// has no mask file and fills with a plain colour.
constexpr TransitionOverlayPreset kTransitions[KelmoTransitionTypeMax] = {
    {.timings = {200, 200}, .color = {.a = 0xFF}},
    mask("/ext/apps_assets/kelmo/animations/transition_oval_72x16.anim",
         TransitionOverlayBlendModeMultiply, {340, 340}),
    flash("/ext/apps_assets/kelmo/animations/transition_skip_72x16.anim", {250, 250}),
    press("/ext/apps_assets/shared/animations/transition_select_72x16.anim"),
    press("/ext/apps_assets/kelmo/animations/transition_select_red_72x16.anim"),
    press("/ext/apps_assets/kelmo/animations/transition_select_green_72x16.anim"),
    flash("/ext/apps_assets/kelmo/animations/transition_done_kelmo_72x16.anim", {134, 500}),
    flash("/ext/apps_assets/kelmo/animations/transition_done_rest_72x16.anim", {134, 500}),
    flash("/ext/apps_assets/kelmo/animations/transition_flash_72x16.anim", {125, 125}),
};

} // namespace

void kelmo_prepare_transition(KelmoApp& app, KelmoTransitionType type) {
    // `KelmoTransitionTypeMax` itself is refused too, since it would index one past the end of the
    // table.
    vesk_check(type < KelmoTransitionTypeMax);
    // Held across both calls, so that the overlay is not drawn between getting its preset and
    // being shown.
    const GuiLock lock;
    transition_overlay_set_preset(app.transition_overlay.get(), kTransitions[type]);
    transition_overlay_show(app.transition_overlay.get());
}

void kelmo_start_transition(KelmoApp& app) {
    const GuiLock lock;
    transition_overlay_start(app.transition_overlay.get());
}
