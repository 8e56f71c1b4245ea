/// Captures a display for the transport classes that want its picture, each at its own interval.
/// A picture that has not changed is not sent again. Any thread.
#pragma once

#include "applications/services/gui/gui.h"
#include "applications/services/state_publisher/transport.h"

enum ScreenStreamerPixelFormat : uint8_t {
    ScreenStreamerPixelFormatR8G8B8,
    ScreenStreamerPixelFormatL8,
    ScreenStreamerPixelFormatL4,
};

enum ScreenStreamerCompression : uint8_t {
    ScreenStreamerCompressionPlain,
    ScreenStreamerCompressionRLE,
};

struct ScreenStreamerFrame {
    uint32_t width;
    uint32_t height;
    ScreenStreamerPixelFormat pixel_format;
    ScreenStreamerCompression compression;
    std::span<const uint8_t> data; ///< Valid only during the callback.
};

/// `stream_flags` names the classes that take this frame.
using ScreenStreamerFrameCb = std::function<void(
    GuiDisplayId display, const ScreenStreamerFrame& frame, StreamFlag stream_flags)>;

struct ScreenStreamer;

/// `cb` runs on the streamer's own thread. A streamer lives for the rest of the run.
ScreenStreamer* screen_streamer_alloc(GuiDisplayId display, Gui* gui, ScreenStreamerFrameCb cb);
void screen_streamer_start(ScreenStreamer* streamer);

/// The next frame goes out at once. An output that is enabled already keeps the shorter interval.
void screen_streamer_enable_output(ScreenStreamer* streamer,
                                   StatePublisherTransportClass transport_class,
                                   uint32_t frame_interval_ms);
void screen_streamer_disable_output(ScreenStreamer* streamer,
                                    StatePublisherTransportClass transport_class);

/// Captures on the caller's thread, without disturbing the outputs. Takes the GUI lock.
void screen_streamer_get_single_frame(ScreenStreamer* streamer, const ScreenStreamerFrameCb& cb);
