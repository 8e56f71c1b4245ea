/// The host's generator has one state for the whole process, so the firmware brings its own: the
/// same seed then gives the same run.
#include <cstdint>
#include <cstdlib>

#ifndef __NEWLIB__

namespace {

uint64_t state = 1;

} // namespace

extern "C" void srand(unsigned seed) noexcept {
    state = seed;
}

/// Linear congruential, with Knuth's constants. Only the high bits are any good.
extern "C" int rand() noexcept {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return static_cast<int>(state >> 33);
}

#endif
