#include "lib/toolbox/bit_queue.h"

#include "lib/vesk/check.h"

#include <algorithm>

void bit_queue_init(BitQ* queue, const uint8_t* buffer, size_t size_bits) {
    vesk_check(queue && buffer);
    *queue = {.buffer = buffer, .size_bits = size_bits};
}

uint32_t bit_queue_read(BitQ* queue, size_t width) {
    vesk_check(queue && width <= 32);
    uint32_t value = 0;
    while (width > 0 && !bit_queue_end(queue)) {
        const size_t left_in_byte = 8 - queue->bit_pos_total % 8;
        const size_t step = std::min(left_in_byte, width);
        const uint32_t bits = queue->buffer[queue->bit_pos_total / 8] >> (left_in_byte - step);
        value = value << step | (bits & ((1u << step) - 1));
        queue->bit_pos_total += step;
        width -= step;
    }
    return value;
}

bool bit_queue_end(const BitQ* queue) {
    return queue->bit_pos_total >= queue->size_bits;
}
