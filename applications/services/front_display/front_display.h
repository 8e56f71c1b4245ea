/// The colour LED matrix on the front. It runs only with a battery and while its power line is
/// high. Any thread but the service's own; a call waits while the service's queue is full.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char RECORD_FRONT_DISPLAY[] = "front_display";

/// 72 x 16 pixels of blue, green and red, row by row.
inline constexpr size_t kFrontDisplayFrameSize = 72 * 16 * 3;

struct FrontDisplaySrv;

/// Percent.
struct FrontDisplayBrightness {
    uint8_t val;
};

int32_t front_display_srv(void* argument);

/// Returns once the frame has been copied, which takes up to 160 ms while the matrix restarts.
void front_display_draw(FrontDisplaySrv* display, const uint8_t* frame);

void front_display_set_brightness(FrontDisplaySrv* display, FrontDisplayBrightness brightness);

/// Fades to black and back in about 200 ms. Frames drawn while blanked are dropped.
void front_display_set_blanked(FrontDisplaySrv* display, bool blanked);

/// Takes the matrix's power away, or gives it back. Sleep is forgotten while the matrix is off.
void front_display_sleep_mode(FrontDisplaySrv* display, bool sleep);
