/*
 * Drives the amplifier's control line, counting out rising edges to select the filter.
 */
#include "vesk_hal/ns4168.h"

#include "lib/vesk/vesk.h"

namespace {

/// Low for this long, and the chip forgets the pulses that it has counted.
constexpr uint32_t kShutdownUs = 120;
constexpr uint32_t kPulseUs = 5;
constexpr uint32_t kSettleUs = 10'000;

} // namespace

void ns4168_init(const NS4168* handle) {
    // The level is set before the pin becomes an output, so the line starts low.
    ns4168_power_off(handle);
    vesk_hal_gpio_init_simple(handle->gpio_pin, GpioModeOutputPushPull);
}

void ns4168_power_on(const NS4168* handle, Ns4168Hpf hpf) {
    ns4168_power_off(handle);
    vesk_delay_us(kShutdownUs);
    vesk_hal_gpio_write(handle->gpio_pin, true);
    // The write above was the first rising edge. For 65 Hz, value 4, the loop adds three more and
    // ends high.
    for (int edges = 1; edges < hpf; ++edges) {
        for (const bool level : {false, true}) {
            vesk_delay_us(kPulseUs);
            vesk_hal_gpio_write(handle->gpio_pin, level);
        }
    }
    vesk_delay_us(kSettleUs);
}

void ns4168_power_off(const NS4168* handle) {
    vesk_hal_gpio_write(handle->gpio_pin, false);
}
