/// Plays an ".anim" file at its own frame rate, decoding straight into what the display draws. A
/// paused player costs nothing. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"
#include "lib/anim_file/anim_file.h"

enum AnimPlayerOption : uint8_t {
    AnimPlayerOptionNone = AnimFileOptionNone,
    /// Needed for `anim_player_set_offset`; a small player is then a window onto the animation.
    AnimPlayerOptionIntermediateInternalBuffer = AnimFileOptionIntermediateInternalBuffer,
};

/// Runs on the GUI thread, under its lock, after every step. It may free the player.
using AnimPlayerFrameCallback = std::function<void(AnimFileFrameInfo frame)>;

extern const gfx::Class anim_player_lvgl_class;

/// As large as its animation until it is given a size.
struct AnimPlayer : Widget {
    explicit AnimPlayer(gfx::Object* parent, const gfx::Class& kind = anim_player_lvgl_class);

    gfx::Image* const canvas = gfx::create<gfx::Image>(this);
    gfx::DrawBuffer canvas_buf;
    gfx::Timer timer;
    AnimFilePtr file;
    std::string file_path; ///< of `file`, when there is one
    AnimPlayerOption option = AnimPlayerOptionNone;
    AnimPlayerFrameCallback frame_cb;

protected:
    void on_event(gfx::Event& event) override;
};

AnimPlayer* anim_player_alloc(Widget* parent);
inline void anim_player_free(AnimPlayer* player) {
    widget_free(player);
}
inline Widget* anim_player_get_base(AnimPlayer* player) {
    return player;
}

/// Loads the file and loops all of it; the file that is already loaded plays on undisturbed. False
/// for null, which unloads, and for a file that cannot be loaded, which shows the load-error icon.
bool anim_player_set_source_ex(AnimPlayer* player, const char* path, AnimPlayerOption option);
inline bool anim_player_set_source(AnimPlayer* player, const char* path) {
    return anim_player_set_source_ex(player, path, AnimPlayerOptionNone);
}

// These four answer false when no file is loaded.

/// Also false when the file has no such section. Does not start a paused player.
bool anim_player_set_section(AnimPlayer* player, AnimFilePlayFlag flags, const char* name);
/// The player pauses by itself when a section without a loop has finished.
bool anim_player_start(AnimPlayer* player);
bool anim_player_pause(AnimPlayer* player);
/// Shifts the picture by pixels and fractions of them.
bool anim_player_set_offset(AnimPlayer* player, float x, float y);

void anim_player_set_frame_callback(AnimPlayer* player, AnimPlayerFrameCallback callback);

/// Plays the whole file once from its start. `finished` takes the place of the frame callback and
/// runs like it, after the last frame; never if the file is missing or damaged.
bool anim_player_play_once(AnimPlayer* player, std::function<void()> finished = {});
