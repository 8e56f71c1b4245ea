/// The SPI bus of the back display. Transfers are polled in the caller's thread, which must have
/// acquired the handle; never use them from an interrupt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/spi.h"
#include "vesk_hal/gpio.h"

enum VeskHalSpiBusEvent : uint8_t {
    VeskHalSpiBusEventInit,
    VeskHalSpiBusEventDeinit,
    VeskHalSpiBusEventLock,
    VeskHalSpiBusEventUnlock,
    VeskHalSpiBusEventActivate,
    VeskHalSpiBusEventDeactivate,
};

enum VeskHalSpiBusHandleEvent : uint8_t {
    VeskHalSpiBusHandleEventInit,
    VeskHalSpiBusHandleEventDeinit,
    VeskHalSpiBusHandleEventActivate,
    VeskHalSpiBusHandleEventDeactivate,
};

struct VeskHalSpiBus;
struct VeskHalSpiBusHandle;

using VeskHalSpiBusCfg = platform::spi::Config;
using VeskHalSpiBusEventCallback = void (*)(VeskHalSpiBus* bus, VeskHalSpiBusEvent event);
using VeskHalSpiBusHandleEventCallback = void (*)(const VeskHalSpiBusHandle* handle,
                                                  VeskHalSpiBusHandleEvent event);

/// A controller; its callback looks after the lock and the clock.
struct VeskHalSpiBus {
    platform::spi::Instance spi;
    VeskHalSpiBusEventCallback callback;
    const VeskHalSpiBusHandle* current_handle;
};

/// One chip on a bus; its callback sets up the pins and the frame format.
struct VeskHalSpiBusHandle {
    VeskHalSpiBus* bus;
    VeskHalSpiBusHandleEventCallback callback;
    const GpioPin* miso;
    const GpioPin* mosi;
    const GpioPin* sck;
    const GpioPin* cs;
};

extern VeskHalSpiBus vesk_hal_spi_bus_1;
extern VeskHalSpiBusHandle vesk_hal_spi_bus_handle_back_display;

void vesk_hal_spi_config_init_early();
void vesk_hal_spi_config_init();

void vesk_hal_spi_bus_init(VeskHalSpiBus* bus);
void vesk_hal_spi_bus_handle_init(const VeskHalSpiBusHandle* handle);
/// Does nothing while the controller is enabled.
void vesk_hal_spi_bus_set_config(platform::spi::Instance spi, const VeskHalSpiBusCfg* cfg);

/// Waits for the bus without a limit. The chip stays selected until the handle is released.
void vesk_hal_spi_acquire(const VeskHalSpiBusHandle* handle);
void vesk_hal_spi_release(const VeskHalSpiBusHandle* handle);

/// Holds a handle acquired for a scope.
class VeskHalSpiGuard {
public:
    explicit VeskHalSpiGuard(const VeskHalSpiBusHandle* handle) : handle_{handle} {
        vesk_hal_spi_acquire(handle_);
    }
    ~VeskHalSpiGuard() { vesk_hal_spi_release(handle_); }
    VeskHalSpiGuard(const VeskHalSpiGuard&) = delete;
    VeskHalSpiGuard& operator=(const VeskHalSpiGuard&) = delete;

private:
    const VeskHalSpiBusHandle* handle_;
};

/// Returns true once the last bit is out. Nothing can stall a master, so `timeout` is not used.
bool vesk_hal_spi_bus_tx(const VeskHalSpiBusHandle* handle, const uint8_t* buffer, size_t size,
                         uint32_t timeout);
