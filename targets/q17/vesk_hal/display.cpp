/*
 * Switches the supply of the front display through one GPIO pin and reports changes on that pin.
 * Init makes the pin both an interrupt source and an open-drain output, so it has to come before
 * the other calls. Those pass straight to the GPIO layer.
 */
#include "vesk_hal/display.h"

#include "vesk_hal/resources.h"

namespace {

constexpr const GpioPin* kPowerPin = &gpio_front_display_power_en;

} // namespace

void vesk_hal_display_power_pin_init() {
    vesk_hal_gpio_init(kPowerPin, GpioModeInterruptRiseFall, GpioPullUp, GpioSpeedLow);
    // No GpioMode is an output that is watched as well, so the pad is turned round by hand.
    platform::gpio::set_output_type(kPowerPin->pad(), platform::gpio::OutputType::OpenDrain);
    // The mode changes last, so the pad never drives the line as push-pull.
    platform::gpio::set_mode(kPowerPin->pad(), platform::gpio::Mode::Output);
}

bool vesk_hal_display_power_pin_read() {
    return vesk_hal_gpio_read(kPowerPin);
}

void vesk_hal_display_power_pin_attach_callback(GpioExtiCallback cb, void* ctx) {
    vesk_hal_gpio_add_int_callback(kPowerPin, cb, ctx);
}

void vesk_hal_display_power_pin_interrupt_enable() {
    vesk_hal_gpio_enable_int_callback(kPowerPin);
}

void vesk_hal_display_power_pin_interrupt_disable() {
    vesk_hal_gpio_disable_int_callback(kPowerPin);
}

void vesk_hal_display_power_enable() {
    vesk_hal_gpio_write(kPowerPin, true);
}

void vesk_hal_display_power_disable() {
    vesk_hal_gpio_write(kPowerPin, false);
}
