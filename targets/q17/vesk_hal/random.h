/// The true random number generator. Any thread; callers take turns under a mutex.
#pragma once

#include <cstddef>
#include <cstdint>

/// Also seeds `rand`.
void vesk_hal_random_init();

uint32_t vesk_hal_random_get();
/// `len` must not be 0.
void vesk_hal_random_fill_buf(uint8_t* buf, size_t len);
