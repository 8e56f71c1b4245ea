/*
 * Models the amplifier as a control pin that gates the sound. While the pin is high, samples from
 * the SAI are counted, recorded and handed to the listeners; while it is low they are dropped. The
 * panel fetches the recording in pieces from /sound, and the functions at the end read the single
 * part that add_to_board() creates.
 */
#include "sim/chips/ns4168.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/sai.h"

namespace sim::amplifier {
namespace {

/// A shorter low is a gap between two pulses; a longer one shuts the chip down.
constexpr Time kShutdownTime = 100_us;
/// About twelve seconds.
constexpr size_t kRecordedSamples = size_t{1} << 19;

struct Ns4168 : Part {
    Pin& control = pin("PH3");
    // Set this far back, so that a rise at time zero already counts as the first pulse after a
    // shutdown.
    Time fell_at = -kShutdownTime;
    unsigned pulses = 0;
    uint64_t played = 0;
    uint32_t rate_hz = 0;
    std::deque<int16_t> recording;
    std::vector<SoundListener> listeners;

    Ns4168() {
        control.on_change([this](bool high) {
            // Three rises with lows of 10 µs between them count to 3; a rise after a low of 100 µs
            // or more starts again at 1.
            if (high) pulses = now() - fell_at >= kShutdownTime ? 1 : pulses + 1;
            if (!high) fell_at = now();
        });
        on_sai_samples([this](std::span<const int16_t> samples, uint32_t rate) {
            if (control.level()) play(samples, rate);
        });
        panel::add_route(
            "GET", "/sound", [this](const panel::Request& request, panel::Reply reply) {
                reply(
                    recorded_since(static_cast<uint64_t>(request.number("from", 0, INT64_MAX, 0))));
            });
    }

    void describe(Report& report) const override {
        report.add("sound", Report{}
                                .add("amplifier", control.level())
                                .add("samples", played)
                                .add("rate_hz", rate_hz));
    }

    void play(std::span<const int16_t> samples, uint32_t rate) {
        rate_hz = rate;
        played += samples.size();
        recording.insert(recording.end(), samples.begin(), samples.end());
        if (recording.size() > kRecordedSamples) {
            // Drops the oldest samples, while `played` goes on counting them.
            recording.erase(recording.begin(), recording.end() - kRecordedSamples);
        }
        for (const SoundListener& listener : listeners) listener(samples, rate);
    }

    panel::Response recorded_since(uint64_t from) const {
        // `played` less the recording's size is the number of the oldest sample kept. With 600000
        // played and 524288 kept, a request from 0 starts at 75712, which X-First-Sample reports;
        // one beyond the end gets an empty body.
        const uint64_t first = std::clamp(from, played - recording.size(), played);
        // A deque is not contiguous, so the samples are copied before they are viewed as bytes.
        const std::vector samples(recording.end() - static_cast<ptrdiff_t>(played - first),
                                  recording.end());
        const auto bytes = reinterpret_cast<const char*>(samples.data());
        return {.content_type = "application/octet-stream",
                .body = {bytes, bytes + samples.size() * sizeof(int16_t)},
                .headers = {{"X-First-Sample", std::to_string(first)},
                            {"X-Sample-Rate", std::to_string(rate_hz)}}};
    }
};

} // namespace

bool enabled() {
    return get<Ns4168>().control.level();
}

unsigned filter_pulses() {
    return get<Ns4168>().pulses;
}

uint64_t samples_played() {
    return get<Ns4168>().played;
}

void on_sound(SoundListener listener) {
    get<Ns4168>().listeners.push_back(std::move(listener));
}

void add_to_board() {
    add<Ns4168>();
}

} // namespace sim::amplifier
