/*
 * Hands out words from the simulator's randomness while the generator is enabled, clocked and free
 * of errors. The panel can raise a clock or a seed error, and firmware must clear the flag before
 * it gets random words again.
 */
#include "sim/mcu/rng.h"

#include "platform/rng.h"
#include "sim/core/cpu.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/core/random.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

namespace port = platform::rng;

/// After a seed error the pipeline holds this many worthless words, which read as 0 here.
constexpr unsigned kPipelineWords = 12;

struct Rng : Part {
    bool enabled = false;
    uint32_t errors = 0;
    unsigned stale_words = 0;

    Rng() {
        // Error flags and stale words outlast a reset of the peripheral.
        on_peripheral_reset(Peripheral::Rng, [this] { enabled = false; });
        panel::add_choice("rng_error", {"clock", "seed"}, [this](size_t seed) {
            // The choice comes as an index: 0 is "clock", 1 is "seed".
            errors |= seed ? port::kSeedError : port::kClockError;
            if (seed) stale_words = kPipelineWords;
        });
    }

    bool ready() const { return enabled && errors == 0 && is_clocked(Peripheral::Rng); }
};

} // namespace

void add_rng() {
    add<Rng>();
}

} // namespace sim

namespace platform::rng {

void set_enabled(bool enabled) {
    const sim::Access access;
    sim::get<sim::Rng>().enabled = enabled;
}

uint32_t flags() {
    const sim::Poll poll;
    const sim::Rng& rng = sim::get<sim::Rng>();
    // A pending error hides the ready flag. A generator that is merely off or unclocked shows 0.
    return rng.ready() ? kReady : rng.errors;
}

void clear_flags(uint32_t mask) {
    const sim::Access access;
    sim::get<sim::Rng>().errors &= ~mask;
}

uint32_t read() {
    const sim::Access access;
    sim::Rng& rng = sim::get<sim::Rng>();
    // Clearing the seed error does not empty the pipeline: the next 12 reads still give 0, and
    // each takes one word out.
    if (rng.stale_words == 0) return rng.ready() ? sim::random_word() : 0;
    --rng.stale_words;
    return 0;
}

} // namespace platform::rng
