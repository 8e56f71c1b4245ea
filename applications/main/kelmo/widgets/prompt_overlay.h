/// Invites a press of Start: every three seconds a wave of light runs over the display and pushes
/// the target down, as holding the key does. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"

/// Runs on the GUI thread, under its lock, a second after each wave has begun.
using PromptOverlayCallback = std::function<void()>;

struct PromptOverlay : AnimPlayer {
    explicit PromptOverlay(gfx::Object* parent);

    /// Takes the Press and the Release of Start, and leaves its Short to the scene.
    bool handle_input(const InputEvent* event);

    Widget* target = nullptr;
    PromptOverlayCallback callback;

private:
    void start_cycle();
    void start_wave();
    void on_frame();
    void move_target(gfx::Coord y);

    uint32_t frame_idx_ = 0;
    bool is_pressed_ = false;
};

PromptOverlay* prompt_overlay_alloc(Widget* parent);

/// `widget` must last as long as the overlay.
void prompt_overlay_set_animation_target(PromptOverlay* overlay, Widget* widget);
void prompt_overlay_set_callback(PromptOverlay* overlay, PromptOverlayCallback callback);
