/// Pin configuration and external interrupts. Any thread; reads and writes in any context.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/gpio.h"

using GpioPort = platform::gpio::Port;

struct GpioPin {
    GpioPort port;
    uint16_t pin; ///< A mask with exactly one bit set.

    constexpr platform::gpio::Pin pad() const {
        return {port, static_cast<uint8_t>(std::countr_zero(pin))};
    }
};

enum GpioMode : uint8_t {
    GpioModeInput,
    GpioModeOutputPushPull,
    GpioModeOutputOpenDrain,
    GpioModeAltFunctionPushPull,
    GpioModeAltFunctionOpenDrain,
    GpioModeAnalog,
    GpioModeInterruptRise,
    GpioModeInterruptFall,
    GpioModeInterruptRiseFall,
    GpioModeEventRise,
    GpioModeEventFall,
    GpioModeEventRiseFall,
};

enum GpioPull : uint8_t { GpioPullNo, GpioPullUp, GpioPullDown };

enum GpioSpeed : uint8_t { GpioSpeedLow, GpioSpeedMedium, GpioSpeedHigh, GpioSpeedVeryHigh };

enum GpioAltFn : uint8_t {
    GpioAltFn2TIM5 = 2,
    GpioAltFn3TIM8 = 3,
    GpioAltFn3SPI2 = 3,
    GpioAltFn4I2C1 = 4,
    GpioAltFn5SPI1 = 5,
    GpioAltFn5SPI2 = 5,
    GpioAltFn7USART1 = 7,
    GpioAltFn7USART2 = 7,
    GpioAltFn7USART3 = 7,
    GpioAltFn7USART6 = 7,
    GpioAltFn8UART4 = 8,
    GpioAltFn8UART5 = 8,
    GpioAltFn10USB = 10,
    GpioAltFn10OCTOSPI1 = 10,
    GpioAltFn12SDMMC1 = 12,
    GpioAltFn13SAI1 = 13,
    GpioAltFnUnused = 16,
};

/// Runs in interrupt context, where it may use the kernel's interrupt-safe calls.
using GpioExtiCallback = void (*)(void* context);

/// The interrupt and event modes add their triggers to those that the line has, and leave it
/// masked until it gets a callback. The other modes take an unmasked line of this pin down.
void vesk_hal_gpio_init_ex(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed,
                           GpioAltFn alt_fn);
/// For every mode but the two alternate-function ones.
void vesk_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed);
/// Without pull, at low speed.
void vesk_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode);

inline void vesk_hal_gpio_write(const GpioPin* gpio, bool state) {
    platform::gpio::write(gpio->pad(), state);
}

inline bool vesk_hal_gpio_read(const GpioPin* gpio) {
    return platform::gpio::read(gpio->pad());
}

/// Gives the pin's line its callback for the rest of the run, and unmasks it. Pins with the same
/// number share a line, whatever their port.
void vesk_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback cb, void* ctx);
void vesk_hal_gpio_enable_int_callback(const GpioPin* gpio);
/// Edges that come while the line is masked are lost.
void vesk_hal_gpio_disable_int_callback(const GpioPin* gpio);

/// The vector of all sixteen lines.
void vesk_hal_gpio_exti_vector();
