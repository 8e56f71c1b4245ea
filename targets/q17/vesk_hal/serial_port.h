/// What the files of the serial driver share. Not for its users.
#pragma once

#include <array>

#include "platform/rcc.h"
#include "platform/usart.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/gpio.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/serial.h"

struct VeskHalSerialResources {
    platform::usart::Instance periph;
    GpioAltFn alt_fn;
    std::array<const GpioPin*, 4> gpio; ///< By `VeskHalSerialPin`; null where the board has none.
    VeskHalInterruptId irq;
    uint8_t tx_dma_request;
    uint8_t rx_dma_request;
    VeskHalBus bus;
    platform::rcc::Kernel kernel_clock;
};

/// An open port.
struct VeskHalSerial {
    VeskHalSerialHandle* handle;
    const VeskHalSerialResources& resources;
    VeskHalSerialRxCallback rx_callback = nullptr;
    VeskHalSerialTxCallback tx_callback = nullptr;
    void* tx_callback_context = nullptr;
    void* rx_callback_context = nullptr;
    uint32_t dma_rx_channel = 0;
    uint32_t dma_tx_channel = 0;

    platform::usart::Instance periph() const { return resources.periph; }
    /// Whether any flag of `mask` is set.
    bool has(uint32_t mask) const { return platform::usart::flags(periph(), mask) != 0; }
    void set(uint32_t controls, bool on) const {
        platform::usart::set_control(periph(), controls, on);
    }
};

/// Fatal unless `handle` is that of an open port.
VeskHalSerial& vesk_hal_serial_get(VeskHalSerialHandle* handle);
