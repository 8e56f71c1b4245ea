/// The interrupt controller. Levels run from 0 (most urgent) to 15.
#pragma once

#include <cstdint>

namespace platform::nvic {

/// An interrupt line; the core's own exceptions have negative numbers.
using Line = int16_t;

constexpr Line kPendSv = -2;
constexpr Line kSysTick = -1;
constexpr Line kLineCount = 160;

constexpr uint32_t exception_number(Line line) {
    return static_cast<uint32_t>(line + 16);
}

void enable(Line line);
void disable(Line line);
void clear_pending(Line line);
void set_level(Line line, uint8_t level);

} // namespace platform::nvic
