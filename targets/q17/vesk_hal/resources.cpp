#include "vesk_hal/resources.h"

#include "platform/cpu.h"
#include "vesk_hal/bus.h"

namespace {

constexpr uint8_t kExtiLevel = 10;

void for_each_port(void (*action)(VeskHalBus)) {
    for (int bus = VeskHalBusGPIOA; bus <= VeskHalBusGPIOJ; ++bus) {
        action(static_cast<VeskHalBus>(bus));
    }
}

void vesk_hal_nvic_enable(int irqn) {
    platform::nvic::set_level(irqn, kExtiLevel);
    platform::nvic::enable(irqn);
}

} // namespace

void vesk_hal_resources_init_early() {
    for_each_port(vesk_hal_bus_enable);
    for (int line = 0; line < platform::exti::kLineCount; ++line) {
        vesk_hal_nvic_enable(platform::exti::kFirstIrq + line);
    }
}

void vesk_hal_resources_deinit_early() {
    for_each_port(vesk_hal_bus_disable);
}
