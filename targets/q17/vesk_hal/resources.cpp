/*
 * Starts the GPIO port clocks and routes the pin interrupts to one shared handler, all at the same
 * level.
 */
#include "vesk_hal/resources.h"

#include "platform/nvic.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/interrupt.h"

namespace {

constexpr uint8_t kExtiLevel = 10;

void for_each_port(void (*action)(VeskHalBus)) {
    // Relies on the port enumerators being consecutive from A to J.
    for (int bus = VeskHalBusGPIOA; bus <= VeskHalBusGPIOJ; ++bus) {
        action(static_cast<VeskHalBus>(bus));
    }
}

void vesk_hal_nvic_enable(platform::nvic::Line irqn) {
    platform::nvic::set_level(irqn, kExtiLevel);
    platform::nvic::enable(irqn);
}

} // namespace

void vesk_hal_resources_init_early() {
    for_each_port(vesk_hal_bus_enable);
    for (unsigned line = 0; line < platform::gpio::kPinsPerPort; ++line) {
        const auto irqn = static_cast<platform::nvic::Line>(platform::exti::kFirstInterrupt + line);
        // The vector goes in before the line is enabled, so an interrupt cannot arrive without its
        // handler.
        vesk_hal_interrupt_set_vector(irqn, vesk_hal_gpio_exti_vector);
        vesk_hal_nvic_enable(irqn);
    }
}

void vesk_hal_resources_deinit_early() {
    for_each_port(vesk_hal_bus_disable);
}
