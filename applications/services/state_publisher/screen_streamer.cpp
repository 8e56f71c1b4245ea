#include "applications/services/state_publisher/screen_streamer.h"

#include "lib/toolbox/color.h"
#include "lib/toolbox/crc32_calc.h"
#include "lib/toolbox/rle.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kHashSeed = 0x12345678;
constexpr uint32_t kOutputsChanged = 1;

/// The buffers for one capture at a time.
class FrameData {
public:
    FrameData(Gui* gui, GuiDisplayId display) : gui_{gui}, display_{display} {}

    /// Valid until the next one.
    ScreenStreamerFrame get_frame() {
        capture();
        size_t size = 0;
        const bool is_shorter =
            rle_compress(conversion_buf_.data(), conversion_buf_.size(), compression_buf_.data(),
                         compression_buf_.size(), is_front() ? 3 : 2, &size);
        return {static_cast<uint32_t>(parameters_.width), static_cast<uint32_t>(parameters_.height),
                is_front() ? ScreenStreamerPixelFormatR8G8B8 : ScreenStreamerPixelFormatL4,
                is_shorter ? ScreenStreamerCompressionRLE : ScreenStreamerCompressionPlain,
                is_shorter ? std::span{compression_buf_}.first(size) : std::span{conversion_buf_}};
    }

private:
    bool is_front() const { return display_ == GuiDisplayIdFront; }

    void capture() {
        const GuiLock lock{gui_};
        const uint8_t* pixels = gui_display_get_frame_buffer(gui_, display_);
        if (is_front()) {
            std::copy_n(pixels, conversion_buf_.size(), conversion_buf_.begin());
        } else {
            color_buf_l8_to_l4(conversion_buf_.data(), pixels, parameters_.buffer_size);
        }
    }

    Gui* gui_;
    GuiDisplayId display_;
    const GuiDisplayParameters& parameters_ = *gui_display_get_parameters(display_);
    ByteArray conversion_buf_ = ByteArray(parameters_.buffer_size / (is_front() ? 1 : 2));
    ByteArray compression_buf_ = ByteArray(conversion_buf_.size());
};

struct Output {
    uint32_t time_left_ms(uint32_t now_ms) const {
        return frame_interval_ms - std::min(frame_interval_ms, now_ms - last_frame_timestamp_ms);
    }

    /// Whether a frame with this hash goes out now. An unchanged one uses up its turn, but lets
    /// the next change go without waiting for another.
    bool takes(uint32_t hash, uint32_t now_ms) {
        const bool is_changed = hash != last_hash;
        if (time_left_ms(now_ms) > 0 && !(is_changed && last_frame_skipped)) return false;
        last_frame_timestamp_ms = now_ms;
        last_hash = hash;
        last_frame_skipped = !is_changed;
        return is_changed;
    }

    uint32_t frame_interval_ms;
    uint32_t last_frame_timestamp_ms;
    std::optional<uint32_t> last_hash{};
    bool last_frame_skipped = false;
};

void screen_streamer_thread(ScreenStreamer* streamer);

} // namespace

struct ScreenStreamer {
    Gui* gui;
    GuiDisplayId display_id;
    ScreenStreamerFrameCb cb;
    vesk::Mutex outputs_mutex{};
    std::array<std::optional<Output>, StatePublisherTransportClassMax> outputs{};
    vesk::EventFlag signals{};
    vesk::Thread thread{"ScreenStreamer", 1024, [this] { screen_streamer_thread(this); }};
};

namespace {

VeskWait time_to_next_frame(ScreenStreamer* streamer) {
    const vesk::Lock lock{streamer->outputs_mutex};
    const uint32_t now_ms = vesk_get_tick();
    VeskWait wait = VeskWaitForever;
    for (const std::optional<Output>& output : streamer->outputs) {
        if (output) wait = std::min<VeskWait>(wait, output->time_left_ms(now_ms));
    }
    return wait;
}

StreamFlag find_takers(ScreenStreamer* streamer, uint32_t hash) {
    const vesk::Lock lock{streamer->outputs_mutex};
    const uint32_t now_ms = vesk_get_tick();
    StreamFlag flags = 0;
    for (size_t index = 0; index < streamer->outputs.size(); ++index) {
        std::optional<Output>& output = streamer->outputs[index];
        if (output && output->takes(hash, now_ms)) flags |= 1 << index;
    }
    return flags;
}

void dispatch_frame(ScreenStreamer* streamer, const ScreenStreamerFrame& frame) {
    const uint32_t hash = crc32_calc_buffer(kHashSeed, frame.data.data(), frame.data.size());
    if (const StreamFlag flags = find_takers(streamer, hash)) {
        streamer->cb(streamer->display_id, frame, flags);
    }
}

void screen_streamer_thread(ScreenStreamer* streamer) {
    FrameData frame_data{streamer->gui, streamer->display_id};
    while (true) {
        const VeskWait wait = time_to_next_frame(streamer);
        if (!streamer->signals.wait(kOutputsChanged, VeskFlagWaitAny, wait)) {
            dispatch_frame(streamer, frame_data.get_frame());
        }
    }
}

} // namespace

ScreenStreamer* screen_streamer_alloc(GuiDisplayId display, Gui* gui, ScreenStreamerFrameCb cb) {
    vesk_check(gui && cb);
    return new ScreenStreamer{gui, display, std::move(cb)};
}

void screen_streamer_start(ScreenStreamer* streamer) {
    streamer->thread.start();
}

void screen_streamer_enable_output(ScreenStreamer* streamer,
                                   StatePublisherTransportClass transport_class,
                                   uint32_t frame_interval_ms) {
    const vesk::Lock lock{streamer->outputs_mutex};
    std::optional<Output>& output = streamer->outputs[transport_class];
    if (output) frame_interval_ms = std::min(frame_interval_ms, output->frame_interval_ms);
    output = Output{frame_interval_ms, vesk_get_tick() - frame_interval_ms};
    streamer->signals.set(kOutputsChanged);
}

void screen_streamer_disable_output(ScreenStreamer* streamer,
                                    StatePublisherTransportClass transport_class) {
    const vesk::Lock lock{streamer->outputs_mutex};
    streamer->outputs[transport_class].reset();
    streamer->signals.set(kOutputsChanged);
}

void screen_streamer_get_single_frame(ScreenStreamer* streamer, const ScreenStreamerFrameCb& cb) {
    cb(streamer->display_id, FrameData{streamer->gui, streamer->display_id}.get_frame(), 0);
}
