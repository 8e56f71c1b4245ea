/// Streams frames to the LED drivers over OCTOSPI1, in step with the row scan. For the front
/// display's thread only; nothing here allocates.
#pragma once

#include <cstdint>

/// Runs in an interrupt.
using FrontDisplayCallback = void (*)(void* context);

/// Configures the chips and clears them, busy-waiting for about 3 ms. `brightness` is in percent.
void front_display_driver_init(uint8_t brightness);
/// Does nothing when the driver is not initialised.
void front_display_driver_deinit();

/// `callback` hears of the end of each frame after the start frames.
void front_display_driver_set_update_callback(FrontDisplayCallback callback, void* context);

/// Sends the black start frames, which takes 55 ms; the scan must be running. The last one is
/// still on its way afterwards, and switches the scan lines on when it ends.
void front_display_driver_start();

/// Encodes the frame and arms its transfer. Wait for the callback before the next one.
void front_display_driver_send_frame(const uint8_t* frame);
/// Takes effect with the next frame.
void front_display_driver_set_brightness(uint8_t brightness);

/// For the scan's interrupt, at the moment when an armed frame may go.
void front_display_driver_vsync_trig();
void front_display_driver_send_buf_start();
