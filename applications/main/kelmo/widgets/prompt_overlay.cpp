/*
 * Plays a wave of light again and again and moves the target along with it until Start is pressed.
 * A repeating animation sets the pace for waves and callback, while the player's frame callback
 * turns frames into offsets of the target. A press stops that pace and holds the target down; the
 * release begins a new cycle at once.
 */
#include "applications/main/kelmo/widgets/prompt_overlay.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "applications/services/gui/modules/invitation_wave.h"
#include "applications/services/input/input.h"

namespace {

constexpr WidgetClassData prompt_overlay_class_data{.input_callback =
                                                        widget_hook<&PromptOverlay::handle_input>};
constexpr gfx::Class prompt_overlay_lvgl_class =
    content_class("widget-prompt-overlay", &prompt_overlay_class_data, anim_player_lvgl_class);

constexpr gfx::Coord kPressDepth = 2;

} // namespace

PromptOverlay::PromptOverlay(gfx::Object* parent) : AnimPlayer{parent, prompt_overlay_lvgl_class} {
    anim_player_set_source(this, kInvitationWavePath);
    anim_player_set_frame_callback(this, [this](AnimFileFrameInfo) { on_frame(); });
    widget_set_blend_mode(this, WidgetBlendModeAdditive);
    start_cycle();
}

void PromptOverlay::start_cycle() {
    start_wave();
    // The value counts seconds after a delay of one second, so the wave at 1 starts about two
    // seconds after the one above, and the callback follows a second later.
    const auto on_second = [this](int32_t second) {
        if (second == 1) {
            start_wave();
        } else if (second == 2 && callback) {
            callback();
        }
    };
    animate("cycle", {.to = 3,
                      .duration = 3000,
                      .delay = 1000,
                      .repeat = true,
                      .early_apply = false,
                      .apply = on_second});
}

void PromptOverlay::start_wave() {
    // on_frame() looks up the offset by this index, so it goes back to 0 together with the
    // animation to keep light and target in step.
    frame_idx_ = 0;
    anim_player_play_once(this);
}

void PromptOverlay::on_frame() {
    if (!is_pressed_) move_target(invitation_wave_offset(frame_idx_++));
}

void PromptOverlay::move_target(gfx::Coord y) {
    if (target) target->set(gfx::prop::translate_y, y);
}

bool PromptOverlay::handle_input(const InputEvent* event) {
    if (event->key != InputKeyStart ||
        (event->type != InputTypePress && event->type != InputTypeRelease)) {
        return false;
    }
    // Set before the section changes, since on_frame() reads it and could otherwise move the
    // target off the depth of the press.
    is_pressed_ = event->type == InputTypePress;
    move_target(is_pressed_ ? kPressDepth : 0);
    if (is_pressed_) {
        anim_player_set_section(this, AnimFilePlayFlagNone, "idle");
        stop_animation("cycle");
    } else {
        start_cycle();
    }
    return true;
}

PromptOverlay* prompt_overlay_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<PromptOverlay>(parent);
}

void prompt_overlay_set_animation_target(PromptOverlay* overlay, Widget* widget) {
    vesk_check(widget);
    overlay->target = widget;
}

void prompt_overlay_set_callback(PromptOverlay* overlay, PromptOverlayCallback callback) {
    overlay->callback = std::move(callback);
}
