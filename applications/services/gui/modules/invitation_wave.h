/// The wave of light that invites a key press on the front display.
#pragma once

#include "lib/gfx/geometry.h"

#include <iterator>

inline constexpr char kInvitationWavePath[] =
    "/ext/apps_assets/shared/animations/wave_invitation_72x16.anim";

/// How many pixels the wave pushes down what rides on it, in one of its frames.
inline gfx::Coord invitation_wave_offset(size_t frame) {
    static constexpr int8_t overlay_offset_animation[] = {
        0, 0, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    return frame < std::size(overlay_offset_animation) ? overlay_offset_animation[frame] : 0;
}
