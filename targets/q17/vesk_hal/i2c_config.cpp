/// I2C1 on PB8 and PB9, at about 400 kHz.

#include "lib/vesk/vesk.h"
#include "platform/rcc.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/i2c.h"
#include "vesk_hal/resources.h"

namespace {

// From 160 MHz: prescaler 2, then SCL low for 138 and high for 43 periods of 12.5 ns.
constexpr platform::i2c::Config kFastMode{.timing = 0x10F02A89};

constexpr const GpioPin* kPins[] = {&gpio_i2c_sda, &gpio_i2c_scl};

VeskMutex* vesk_hal_i2c_bus_1_mutex = nullptr;

void vesk_hal_i2c_bus_1_event(VeskHalI2cBus* bus, VeskHalI2cBusEvent event) {
    switch (event) {
    case VeskHalI2cBusEventInit:
        vesk_hal_i2c_bus_1_mutex = vesk_mutex_alloc(VeskMutexTypeNormal);
        bus->current_handle = nullptr;
        break;
    case VeskHalI2cBusEventDeinit: vesk_mutex_free(vesk_hal_i2c_bus_1_mutex); break;
    case VeskHalI2cBusEventLock:
        vesk_check(vesk_mutex_acquire(vesk_hal_i2c_bus_1_mutex, VeskWaitForever) == VeskStatusOk);
        break;
    case VeskHalI2cBusEventUnlock:
        vesk_check(vesk_mutex_release(vesk_hal_i2c_bus_1_mutex) == VeskStatusOk);
        break;
    case VeskHalI2cBusEventActivate: {
        const vesk::CriticalSection critical;
        vesk_hal_bus_enable(VeskHalBusI2C1);
        platform::rcc::select_kernel_clock(platform::rcc::Kernel::I2c1,
                                           platform::rcc::KernelSource::BusClock);
        break;
    }
    case VeskHalI2cBusEventDeactivate: vesk_hal_bus_disable(VeskHalBusI2C1); break;
    }
}

void vesk_hal_i2c_bus_handle_1_event(const VeskHalI2cBusHandle* handle,
                                     VeskHalI2cBusHandleEvent event) {
    if (event == VeskHalI2cBusHandleEventActivate) {
        for (const GpioPin* pin : kPins) {
            vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionOpenDrain, GpioPullNo, GpioSpeedLow,
                                  GpioAltFn4I2C1);
        }
        platform::i2c::enable(handle->bus->i2c, kFastMode);
    } else {
        platform::i2c::disable(handle->bus->i2c);
        for (const GpioPin* pin : kPins) vesk_hal_gpio_write(pin, true);
        for (const GpioPin* pin : kPins) vesk_hal_gpio_init_simple(pin, GpioModeAnalog);
    }
}

} // namespace

VeskHalI2cBus vesk_hal_i2c_bus_1{platform::i2c::Instance::I2c1, nullptr, vesk_hal_i2c_bus_1_event};
VeskHalI2cBusHandle vesk_hal_i2c_handle_1{&vesk_hal_i2c_bus_1, vesk_hal_i2c_bus_handle_1_event};
