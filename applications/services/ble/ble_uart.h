/// The two UART services, as the HTTP relay and the state stream use them. Not for the BLE thread,
/// except to register callbacks; those run on it, and an empty one clears.
#pragma once

#include "applications/services/ble/ble_characteristic.h"

#include <atomic>

/// The largest value in either direction.
inline constexpr uint8_t kBleUartMaxSize = 237;

enum BleUartChannel : uint8_t { BleUartChannelNordic, BleUartChannelHM10 };

/// True once the value is on its way. Waits up to 250 ms for the one before it to be taken.
bool ble_uart_tx_data(Ble* ble, BleUartChannel channel, ByteView data);
void ble_uart_set_rx_callback(Ble* ble, BleUartChannel channel, BleUpdateCallback callback);
void ble_uart_set_tx_done_callback(Ble* ble, BleUartChannel channel,
                                   BleTransmitDoneCallback callback);

/// "Uart Cnt", which belongs to the Nordic channel.
void ble_uart_set_session_callback(Ble* ble, BleUpdateCallback callback);
bool ble_uart_session_set_value(Ble* ble, uint32_t value);

/// Sends values one by one, each when the central has taken the last. One for each channel.
class BleUartSender : vesk::Pinned {
public:
    BleUartSender(Ble* ble, BleUartChannel channel, uint32_t timeout_ms);
    ~BleUartSender();

    /// True if the central has taken `value` in time.
    bool send(ByteView value);

    /// Fails the send in progress and all later ones. The BLE thread calls it before it waits for
    /// the sending thread, since no confirmation gets through meanwhile.
    void cancel();

private:
    Ble* const ble_;
    const BleUartChannel channel_;
    const uint32_t timeout_ms_;
    vesk::Semaphore done_{1, 0};
    std::atomic<bool> is_cancelled_ = false;
};
