/// The I2C bus of the charger and the light sensor.
///
/// Transfers are polled in the caller's thread, which must have acquired the handle; never use them
/// from an interrupt. Addresses are in 8-bit form. A transfer returns false on any NACK, on a bus
/// that does not become free, and when `timeout_ms` has passed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/i2c.h"

enum VeskHalI2cBusEvent : uint8_t {
    VeskHalI2cBusEventInit,
    VeskHalI2cBusEventDeinit,
    VeskHalI2cBusEventLock,
    VeskHalI2cBusEventUnlock,
    VeskHalI2cBusEventActivate,
    VeskHalI2cBusEventDeactivate,
};

enum VeskHalI2cBusHandleEvent : uint8_t {
    VeskHalI2cBusHandleEventActivate,
    VeskHalI2cBusHandleEventDeactivate,
};

struct VeskHalI2cBus;
struct VeskHalI2cBusHandle;

using VeskHalI2cBusEventCallback = void (*)(VeskHalI2cBus* bus, VeskHalI2cBusEvent event);
using VeskHalI2cBusHandleEventCallback = void (*)(const VeskHalI2cBusHandle* handle,
                                                  VeskHalI2cBusHandleEvent event);

/// A controller; its callback looks after the lock and the clock.
struct VeskHalI2cBus {
    platform::i2c::Instance i2c;
    const VeskHalI2cBusHandle* current_handle;
    VeskHalI2cBusEventCallback callback;
};

/// One way of using a bus; its callback sets up the pins and the speed.
struct VeskHalI2cBusHandle {
    VeskHalI2cBus* bus;
    VeskHalI2cBusHandleEventCallback callback;
};

enum VeskHalI2cBegin : uint8_t {
    VeskHalI2cBeginStart,
    VeskHalI2cBeginRestart, ///< After `VeskHalI2cEndAwaitRestart`.
    VeskHalI2cBeginResume,  ///< After `VeskHalI2cEndPause`.
};

enum VeskHalI2cEnd : uint8_t {
    VeskHalI2cEndStop,
    VeskHalI2cEndAwaitRestart,
    VeskHalI2cEndPause,
};

extern VeskHalI2cBus vesk_hal_i2c_bus_1;
extern VeskHalI2cBusHandle vesk_hal_i2c_handle_1;

void vesk_hal_i2c_init_early();
void vesk_hal_i2c_deinit_early();
void vesk_hal_i2c_init();

/// Waits for the bus without a limit, then powers it up.
void vesk_hal_i2c_acquire(const VeskHalI2cBusHandle* handle);
void vesk_hal_i2c_release(const VeskHalI2cBusHandle* handle);

/// Holds a handle acquired for a scope.
class VeskHalI2cGuard {
public:
    explicit VeskHalI2cGuard(const VeskHalI2cBusHandle* handle) : handle_{handle} {
        vesk_hal_i2c_acquire(handle_);
    }
    ~VeskHalI2cGuard() { vesk_hal_i2c_release(handle_); }
    VeskHalI2cGuard(const VeskHalI2cGuard&) = delete;
    VeskHalI2cGuard& operator=(const VeskHalI2cGuard&) = delete;

private:
    const VeskHalI2cBusHandle* handle_;
};

bool vesk_hal_i2c_tx_ext(const VeskHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         const uint8_t* data, size_t size, VeskHalI2cBegin begin, VeskHalI2cEnd end,
                         uint32_t timeout_ms);
bool vesk_hal_i2c_rx_ext(const VeskHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         uint8_t* data, size_t size, VeskHalI2cBegin begin, VeskHalI2cEnd end,
                         uint32_t timeout_ms);

bool vesk_hal_i2c_tx(const VeskHalI2cBusHandle* handle, uint8_t address, const uint8_t* data,
                     size_t size, uint32_t timeout_ms);
/// A write and, if it succeeded, a read: two transactions, each with its own time-out.
bool vesk_hal_i2c_trx(const VeskHalI2cBusHandle* handle, uint8_t address, const uint8_t* tx_data,
                      size_t tx_size, uint8_t* rx_data, size_t rx_size, uint32_t timeout_ms);

bool vesk_hal_i2c_read_reg_8(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                             uint8_t* data, uint32_t timeout_ms);
bool vesk_hal_i2c_read_mem(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t mem_addr,
                           uint8_t* data, size_t len, uint32_t timeout_ms);
bool vesk_hal_i2c_write_reg_8(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                              uint8_t value, uint32_t timeout_ms);
/// Most significant byte first.
bool vesk_hal_i2c_write_reg_16(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                               uint16_t value, uint32_t timeout_ms);
