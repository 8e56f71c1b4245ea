#pragma once
/// Reads a buffer bit by bit, the most significant bit of each byte first.

#include <cstddef>
#include <cstdint>

struct BitQ {
    const uint8_t* buffer = nullptr; ///< Not owned.
    size_t size_bits = 0;
    size_t bit_pos_total = 0;
};

void bit_queue_init(BitQ* queue, const uint8_t* buffer, size_t size_bits);

/// Up to `width` (at most 32) bits, right-aligned; fewer at the end. A read that begins before
/// `size_bits` may take the spare bits of the last byte.
uint32_t bit_queue_read(BitQ* queue, size_t width);

bool bit_queue_end(const BitQ* queue);
