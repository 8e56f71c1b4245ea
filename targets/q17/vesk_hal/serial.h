/// The serial port driver. A port has one owner, who got its handle from the arbiter in
/// "vesk_hal/serial_control.h", so nothing here locks. Time-outs are in milliseconds, at most 26 s.
#pragma once

#include <cstddef>
#include <cstdint>

enum VeskHalSerialId : uint8_t {
    VeskHalSerialIdUsart1,
    VeskHalSerialIdUsart2,
    VeskHalSerialIdUsart3,
    VeskHalSerialIdUart4,
    VeskHalSerialIdUart5,
    VeskHalSerialIdUsart6,
    VeskHalSerialIdMax,
};

struct VeskHalSerialHandle {
    VeskHalSerialId id;
    bool in_use;
};

/// Bits; one call of the callback may carry several.
enum VeskHalSerialRxEvent : uint8_t {
    VeskHalSerialRxEventData = 1U << 0,
    VeskHalSerialRxEventIdle = 1U << 1, ///< Never raised.
    VeskHalSerialRxEventFrameError = 1U << 2,
    VeskHalSerialRxEventNoiseError = 1U << 3,
    VeskHalSerialRxEventParityError = 1U << 4,
    VeskHalSerialRxEventOverrunError = 1U << 5,
};

enum VeskHalSerialTxEvent : uint8_t { VeskHalSerialTxEventComplete = 1U << 0 };

/// Both callbacks run in interrupt context: they only read bytes and signal.
using VeskHalSerialRxCallback = void (*)(VeskHalSerialHandle* handle, VeskHalSerialRxEvent events,
                                         void* context);
using VeskHalSerialTxCallback = void (*)(VeskHalSerialHandle* handle, VeskHalSerialTxEvent event,
                                         void* context);

enum VeskHalSerialConfigDataBits : uint8_t {
    VeskHalSerialConfigDataBits7,
    VeskHalSerialConfigDataBits8,
    VeskHalSerialConfigDataBits9,
};

enum VeskHalSerialConfigParity : uint8_t {
    VeskHalSerialConfigParityNone,
    VeskHalSerialConfigParityEven,
    VeskHalSerialConfigParityOdd,
};

enum VeskHalSerialConfigStopBits : uint8_t {
    VeskHalSerialConfigStopBits_0_5,
    VeskHalSerialConfigStopBits_1,
    VeskHalSerialConfigStopBits_1_5,
    VeskHalSerialConfigStopBits_2,
};

enum VeskHalSerialDirection : uint8_t {
    VeskHalSerialDirectionNone,
    VeskHalSerialDirectionTx,
    VeskHalSerialDirectionRx,
    VeskHalSerialDirectionTxRx,
};

enum VeskHalSerialHwFlowControl : uint8_t {
    VeskHalSerialHwFlowControlNone,
    VeskHalSerialHwFlowControlRts,
    VeskHalSerialHwFlowControlCts,
    VeskHalSerialHwFlowControlRtsCts,
};

enum VeskHalSerialPin : uint8_t {
    VeskHalSerialPinTx,
    VeskHalSerialPinRx,
    VeskHalSerialPinRts,
    VeskHalSerialPinCts,
};

enum VeskHalSerialAutoBaudRateMode : uint8_t {
    VeskHalSerialAutoBaudRateModeStartBit,
    VeskHalSerialAutoBaudRateModeFallingEdge,
    VeskHalSerialAutoBaudRateMode0x7FFrame,
    VeskHalSerialAutoBaudRateMode0x55Frame,
};

/// Opens the port with 8 data bits, no parity, 1 stop bit and no flow control.
void vesk_hal_serial_init(VeskHalSerialHandle* handle, uint32_t baud_rate);
/// Does nothing to a port that is not open.
void vesk_hal_serial_deinit(VeskHalSerialHandle* handle);

void vesk_hal_serial_suspend(VeskHalSerialHandle* handle);
void vesk_hal_serial_resume(VeskHalSerialHandle* handle);
bool vesk_hal_serial_is_enabled(VeskHalSerialHandle* handle);

void vesk_hal_serial_set_config(VeskHalSerialHandle* handle, VeskHalSerialConfigDataBits data_bits,
                                VeskHalSerialConfigParity parity,
                                VeskHalSerialConfigStopBits stop_bits);
/// Does nothing to a port that has no RTS and CTS pins.
void vesk_hal_serial_set_hw_flow_control(VeskHalSerialHandle* handle,
                                         VeskHalSerialHwFlowControl flow_control);
/// The level of one of the port's pins; true is high.
bool vesk_hal_serial_get_pin_state(VeskHalSerialHandle* handle, VeskHalSerialPin pin);

bool vesk_hal_serial_is_baud_rate_supported(VeskHalSerialHandle* handle, uint32_t baud_rate);
void vesk_hal_serial_set_baud_rate(VeskHalSerialHandle* handle, uint32_t baud_rate);
/// The rate that the divider really gives.
uint32_t vesk_hal_serial_get_baud_rate(VeskHalSerialHandle* handle);
/// Takes the rate from the next character received. False if none came in time or it did not fit.
bool vesk_hal_serial_set_auto_baud_rate(VeskHalSerialHandle* handle,
                                        VeskHalSerialAutoBaudRateMode mode, uint32_t timeout);

/// Sends by polling and returns how many bytes went into the FIFO before the time ran out. This is
/// the only call that accepts `VeskWaitForever`.
size_t vesk_hal_serial_tx(VeskHalSerialHandle* handle, const uint8_t* buffer, size_t size,
                          uint32_t timeout);
/// Spins until the transmit FIFO is empty; false if the time ran out first.
bool vesk_hal_serial_tx_wait_complete(VeskHalSerialHandle* handle, uint32_t timeout);

bool vesk_hal_serial_rx_available(VeskHalSerialHandle* handle);
uint8_t vesk_hal_serial_rx(VeskHalSerialHandle* handle);
/// Throws away what the FIFOs of `direction` hold.
void vesk_hal_serial_clear(VeskHalSerialHandle* handle, VeskHalSerialDirection direction);

void vesk_hal_serial_set_tx_callback(VeskHalSerialHandle* handle, VeskHalSerialTxCallback callback,
                                     void* context);
void vesk_hal_serial_set_rx_callback(VeskHalSerialHandle* handle, VeskHalSerialRxCallback callback,
                                     void* context);

/// Calls the receive callback for as long as a byte waits; it must take it with
/// `vesk_hal_serial_rx`.
void vesk_hal_serial_async_rx_start(VeskHalSerialHandle* handle, bool report_errors);
void vesk_hal_serial_async_rx_stop(VeskHalSerialHandle* handle);

/// Takes two DMA channels for the rest of the run, so such a port is never closed again.
void vesk_hal_serial_dma_init(VeskHalSerialHandle* handle);
/// Starts sending 1 to 65535 bytes. `buffer` must stay untouched until the transmit callback.
void vesk_hal_serial_dma_tx(VeskHalSerialHandle* handle, const uint8_t* buffer, size_t size);
/// Starts receiving exactly `size` bytes (1 to 65535); the receive callback comes after the last.
void vesk_hal_serial_dma_rx_start(VeskHalSerialHandle* handle, uint8_t* buffer, size_t size);
