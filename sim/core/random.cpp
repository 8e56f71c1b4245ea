/*
 * Draws random words from one of two generators, depending on whether a seed is set.
 */
#include "sim/core/random.h"

#include <random>

#include "sim/core/options.h"

namespace sim {

uint32_t random_word() {
    if (options().seed) {
        // Seeded at the first draw only; changing the seed later has no effect.
        static std::mt19937_64 sequence{*options().seed};
        return static_cast<uint32_t>(sequence());
    }
    static std::random_device entropy;
    return entropy();
}

void random_fill(std::span<std::byte> bytes) {
    for (std::byte& byte : bytes) byte = static_cast<std::byte>(random_word());
}

} // namespace sim
