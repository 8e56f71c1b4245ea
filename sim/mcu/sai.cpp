/*
 * Plays 16-bit samples from a DMA buffer in simulated time and hands them to the listener. Every
 * change of a register, of the DMA request or of the reset goes through `update()`, which starts
 * or stops a timer for the present stretch. When the timer ends, the stretch is pulled from the
 * DMA and the next one is timed.
 */
#include "sim/mcu/sai.h"

#include <algorithm>

#include "platform/dma.h"
#include "platform/sai.h"
#include "sim/core/cpu.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/dma.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

/// Takes the samples from the DMA half a buffer at a time, at the moment when they have been
/// played.
class Sai : public Part {
public:
    struct Registers {
        platform::sai::Config config;
        bool pdm = false;
        bool dma = false;
        bool enabled = false;
    };

    Registers registers;
    SoundListener listener;
    bool stuck = false;

    Sai() {
        request_.serve({.name = "SAI1", .frame_bytes = sizeof(int16_t)});
        request_.on_change([this] { update(); });
        on_peripheral_reset(Peripheral::Sai1, [this] {
            // With the registers cleared, `update()` finds that nothing may play and stops a
            // running timer.
            registers = {};
            update();
        });
        panel::add_choice("sai", {"ok", "stuck", "dma_error"}, [this](size_t choice) {
            // "dma_error" also ends a stuck state, since `stuck` follows the choice.
            stuck = choice == 1;
            if (choice == 2) request_.fail(platform::dma::kTransferError);
        });
    }

    // May be called at any time: a timer that already runs for a playing block is left alone, and
    // so is a stopped one for a silent block.
    void update() {
        const bool plays = registers.enabled && registers.dma && request_.armed() &&
                           is_clocked(Peripheral::Sai1) && rate_hz() > 0;
        if (plays && !timer_.running()) {
            const size_t half = request_.block().size() / 2;
            const size_t left = request_.remaining();
            // Runs to the middle of the buffer or to its end, whichever comes next. With a block
            // of 2048 bytes, 2048 left gives 1024 / 2 = 512 samples, and 1024 left gives 512
            // again. The minimum of 1 keeps the timer from being started with no time to run.
            stretch_ = std::max<size_t>((left > half ? left - half : left) / sizeof(int16_t), 1);
            began_ = now();
            timer_.start(static_cast<Time>(stretch_) * 1_s / rate_hz());
        } else if (!plays && timer_.running()) {
            timer_.stop();
            // Stopped midway, so only the samples whose time has passed are played: 5 ms at 48 kHz
            // is 240 samples. Parts of a sample are dropped.
            play(static_cast<size_t>((now() - began_) * rate_hz() / 1_s));
        }
    }

private:
    uint32_t rate_hz() const {
        // A divider of 0 acts as 1. The master clock is 256 times the sample rate, so a kernel
        // clock of 12.288 MHz undivided gives 48 kHz.
        const uint32_t divider = std::max<uint32_t>(registers.config.master_clock_divider, 1);
        return kernel_clock_hz(platform::rcc::Kernel::Sai1) / (divider * 256);
    }

    /// Whether an I2S receiver on the pins would make out mono samples.
    bool intelligible() const {
        const platform::sai::Config& c = registers.config;
        const bool wired =
            clock_pin_.is_alternate(13) && sync_pin_.is_alternate(13) && data_pin_.is_alternate(13);
        return wired && !registers.pdm && c.data_bits == 16 && c.mono && c.frame_bits == 32 &&
               c.sync_one_bit_early;
    }

    void play(size_t count) {
        // Pulled before the checks, so the DMA moves on at the same pace even if nobody listens or
        // the format is wrong.
        const auto bytes = request_.pull(count * sizeof(int16_t));
        if (bytes.empty() || !listener || !intelligible()) return;
        listener({reinterpret_cast<const int16_t*>(bytes.data()), bytes.size() / sizeof(int16_t)},
                 rate_hz());
    }

    DmaRequest& request_ = dma_request(36);
    const Pin& clock_pin_ = pin("PA8");
    const Pin& sync_pin_ = pin("PA9");
    const Pin& data_pin_ = pin("PA10");
    size_t stretch_ = 0;
    Time began_ = 0;
    Timer timer_{[this] {
        play(stretch_);
        // Times the next stretch from what the DMA has left after the pull.
        update();
    }};
};

// The register setters go through here, so that a change to a register is followed by `update()`.
template <class T>
void set_register(T Sai::Registers::*field, T value) {
    const Access access;
    get<Sai>().registers.*field = value;
    get<Sai>().update();
}

} // namespace

void on_sai_samples(SoundListener listener) {
    get<Sai>().listener = std::move(listener);
}

void add_sai() {
    add<Sai>();
}

} // namespace sim

namespace platform::sai {

using Registers = sim::Sai::Registers;

void clear_global_config() {
    // No other block is modelled that this one could follow.
    const sim::Access access;
}

void configure(const Config& config) {
    // Ignored while the block is enabled, so firmware must disable it before it changes the
    // format.
    if (!sim::get<sim::Sai>().registers.enabled) sim::set_register(&Registers::config, config);
}

void set_pdm(bool enabled) {
    sim::set_register(&Registers::pdm, enabled);
}

void set_dma(bool enabled) {
    sim::set_register(&Registers::dma, enabled);
}

void set_enabled(bool enabled) {
    sim::set_register(&Registers::enabled, enabled);
}

bool is_enabled() {
    // Waits for this flag are counted in looks, so each look must cost the same.
    const sim::Access access;
    // When stuck, the flag stays set after `set_enabled(false)`, although playing has stopped.
    return sim::get<sim::Sai>().registers.enabled || sim::get<sim::Sai>().stuck;
}

} // namespace platform::sai
