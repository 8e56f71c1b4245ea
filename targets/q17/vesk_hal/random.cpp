/*
 * Supplies random words from the hardware generator, one caller at a time. A scope object takes
 * the mutex and powers the generator, and its destructor undoes both. Inside that scope the reader
 * polls the flags, clears errors and returns a word only when the status shows ready and nothing
 * else.
 */
#include "vesk_hal/random.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/vesk/vesk.h"
#include "platform/rcc.h"
#include "platform/rng.h"
#include "vesk_hal/bus.h"

namespace {

namespace port = platform::rng;

VeskMutex* vesk_hal_rng_mutex = nullptr;

/// The generator, ours alone and powered, for a scope.
struct Enabled {
    Enabled() {
        vesk_check(vesk_mutex_acquire(vesk_hal_rng_mutex, VeskWaitForever) == VeskStatusOk);
        port::set_enabled(true);
    }
    ~Enabled() {
        // Off before the mutex is released; otherwise it could switch off the generator under the
        // next owner.
        port::set_enabled(false);
        vesk_check(vesk_mutex_release(vesk_hal_rng_mutex) == VeskStatusOk);
    }
};

uint32_t vesk_hal_random_read_rng() {
    // After a seed error this many words may still come from the bad seed.
    constexpr int kPipelineWords = 12;
    for (;;) {
        const uint32_t flags = port::flags();
        if (flags & port::kClockError) port::clear_flags(port::kClockError);
        if (flags & port::kSeedError) {
            port::clear_flags(port::kSeedError);
            // Reads and drops the words that may stem from the bad seed.
            for (int word = 0; word < kPipelineWords; ++word) port::read();
        }
        // Tests the flags as read before any clearing, so after an error another pass must see a
        // clean status.
        if (flags == port::kReady) return port::read();
    }
}

} // namespace

void vesk_hal_random_init() {
    vesk_hal_bus_enable(VeskHalBusRNG);
    platform::rcc::select_kernel_clock(platform::rcc::Kernel::Rng,
                                       platform::rcc::KernelSource::Hsi48);
    vesk_hal_rng_mutex = vesk_mutex_alloc(VeskMutexTypeNormal);
    // Comes last, as the first draw needs the clock and the mutex.
    std::srand(vesk_hal_random_get());
}

uint32_t vesk_hal_random_get() {
    const Enabled enabled;
    return vesk_hal_random_read_rng();
}

void vesk_hal_random_fill_buf(uint8_t* buf, size_t len) {
    vesk_check(buf && len > 0);
    const Enabled enabled;
    for (size_t done = 0; done < len; done += sizeof(uint32_t)) {
        const uint32_t word = vesk_hal_random_read_rng();
        // The last word may be used in part: for 6 bytes, the first pass copies 4 and the second
        // 2.
        std::memcpy(buf + done, &word, std::min(sizeof word, len - done));
    }
}
