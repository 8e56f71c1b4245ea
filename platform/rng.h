/// The true random number generator.
#pragma once

#include <cstdint>

namespace platform::rng {

enum Flag : uint32_t {
    kReady = 1U << 0,
    kClockError = 1U << 1,
    kSeedError = 1U << 2,
};

void set_enabled(bool enabled);
uint32_t flags();
void clear_flags(uint32_t mask);
uint32_t read();

} // namespace platform::rng
