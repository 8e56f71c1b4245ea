/// The clock tree, seen from the peripherals.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rcc.h"

namespace sim {

enum class Peripheral : uint8_t {
    I2c1,
    Spi1,
    Spi2,
    Usart1,
    Usart2,
    Usart6,
    Sai1,
    Rng,
    Sdmmc1,
    OtgHs,
    Octospi1,
    Tim5,
    Tim8,
    Ucpd1,
};

/// Whether the peripheral has its bus clock and is out of reset.
bool is_clocked(Peripheral peripheral);
/// Calls `listener` whenever the peripheral is reset, by its reset bit or with the whole chip.
void on_peripheral_reset(Peripheral peripheral, std::function<void()> listener);

uint32_t system_clock_hz();
uint32_t kernel_clock_hz(platform::rcc::Kernel peripheral);

void add_rcc();

} // namespace sim
