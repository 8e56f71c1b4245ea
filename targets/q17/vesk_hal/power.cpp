/*
 * Resets either processor and counts the requests to stay awake. The co-processor is reset by
 * driving two pins for a moment and then letting them go, while the count changes inside critical
 * sections and permits sleep only at 0.
 */
#include "vesk_hal/power.h"

#include <cstdint>

#include "lib/vesk/vesk.h"
#include "vesk_hal/cortex.h"
#include "vesk_hal/resources.h"

namespace {

constexpr uint32_t kResetPulseMs = 20;
/// The co-processor looks at its boot-select line some time after it has left reset.
constexpr uint32_t kBootSelectHoldMs = 150;

struct VeskHalPower {
    uint8_t insomnia = 0;
} vesk_hal_power;

} // namespace

void vesk_hal_power_reset() {
    vesk_hal_cortex_system_reset();
}

void vesk_hal_power_reset_917(bool to_bootloader) {
    constexpr const GpioPin* kPins[] = {&gpio_917_rst, &gpio_917_swo};
    for (const GpioPin* pin : kPins) {
        // High before the pin becomes an output, so that taking the line does not itself start a
        // reset.
        vesk_hal_gpio_write(pin, true);
        vesk_hal_gpio_init_simple(pin, GpioModeOutputPushPull);
    }

    // Must be low before reset is released, and stays low through the hold time below, because the
    // line is sampled late.
    if (to_bootloader) vesk_hal_gpio_write(&gpio_917_swo, false);
    vesk_hal_gpio_write(&gpio_917_rst, false);
    vesk_delay_ms(kResetPulseMs);
    vesk_hal_gpio_write(&gpio_917_rst, true);
    if (to_bootloader) vesk_delay_ms(kBootSelectHoldMs);

    // Stops driving both lines.
    for (const GpioPin* pin : kPins) vesk_hal_gpio_init_simple(pin, GpioModeAnalog);
}

void vesk_hal_power_insomnia_enter() {
    const vesk::CriticalSection critical;
    // At 255 one more increment would wrap to 0 and permit sleep.
    vesk_check(vesk_hal_power.insomnia < UINT8_MAX);
    ++vesk_hal_power.insomnia;
}

void vesk_hal_power_insomnia_exit() {
    const vesk::CriticalSection critical;
    vesk_check(vesk_hal_power.insomnia > 0);
    --vesk_hal_power.insomnia;
}

bool vesk_hal_power_sleep_available() {
    return vesk_hal_power.insomnia == 0;
}
