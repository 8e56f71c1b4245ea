#include "lib/toolbox/timers.h"

#include "lib/vesk/board.h"
#include "lib/vesk/check.h"
#include "lib/vesk/kernel.h"

CoarseTimer coarse_timer_create(uint32_t timeout_ms) {
    return {vesk_get_tick(), vesk_ms_to_ticks(timeout_ms)};
}

uint32_t coarse_timer_get_elapsed(CoarseTimer timer) {
    static_assert(vesk_ms_to_ticks(1) == 1);
    return vesk_get_tick() - timer.start;
}

bool coarse_timer_is_expired(CoarseTimer timer) {
    return vesk_get_tick() - timer.start >= timer.timeout;
}

PreciseTimer precise_timer_create(uint32_t timeout_us) {
    const uint64_t cycles = uint64_t{timeout_us} * vesk::board::cycles_per_us();
    vesk_check(cycles <= UINT32_MAX);
    return {vesk::board::cycle_count(), static_cast<uint32_t>(cycles)};
}

bool precise_timer_is_expired(PreciseTimer timer) {
    return vesk::board::cycle_count() - timer.start >= timer.timeout;
}
