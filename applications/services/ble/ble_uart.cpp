/*
 * Maps the two UART channels onto the characteristics of their BLE services and builds a blocking
 * sender on top. `BleUartSender::send` hands over a value and waits on `done_`, which the
 * transmit-done callback releases. `cancel` releases the same semaphore, so `is_cancelled_` tells
 * the two apart.
 */
#include "applications/services/ble/ble_uart.h"

#include "applications/services/ble/ble_i.h"

namespace {

// The values are the characteristics' indexes within a service; `Cnt` is used on the Nordic one
// only.
enum UartCharacteristic : uint8_t { Rx, Tx, Cnt };

BleServiceObject* service_of(Ble* ble, BleUartChannel channel) {
    vesk_check(ble && channel <= BleUartChannelHM10);
    const bool is_nordic = channel == BleUartChannelNordic;
    return ble->services[is_nordic ? BleServiceIndexNordicUart : BleServiceIndexHm10Uart].get();
}

} // namespace

bool ble_uart_tx_data(Ble* ble, BleUartChannel channel, ByteView data) {
    return ble_service_write_data(service_of(ble, channel), Tx, data);
}

void ble_uart_set_rx_callback(Ble* ble, BleUartChannel channel, BleUpdateCallback callback) {
    ble_service_register_update_callback(service_of(ble, channel), Rx, std::move(callback));
}

void ble_uart_set_tx_done_callback(Ble* ble, BleUartChannel channel,
                                   BleTransmitDoneCallback callback) {
    ble_service_register_transmission_done_callback(service_of(ble, channel), Tx,
                                                    std::move(callback));
}

void ble_uart_set_session_callback(Ble* ble, BleUpdateCallback callback) {
    ble_service_register_update_callback(service_of(ble, BleUartChannelNordic), Cnt,
                                         std::move(callback));
}

bool ble_uart_session_set_value(Ble* ble, uint32_t value) {
    std::array<uint8_t, 4> bytes;
    ByteWriter{bytes}.u32(value);
    return ble_service_write_data(service_of(ble, BleUartChannelNordic), Cnt, bytes);
}

BleUartSender::BleUartSender(Ble* ble, BleUartChannel channel, uint32_t timeout_ms)
    : ble_{ble}, channel_{channel}, timeout_ms_{timeout_ms} {
    ble_uart_set_tx_done_callback(ble, channel, [this] { done_.release(); });
}

BleUartSender::~BleUartSender() {
    // The callback holds `this`, so it has to be cleared before the object goes.
    ble_uart_set_tx_done_callback(ble_, channel_, {});
}

bool BleUartSender::send(ByteView value) {
    done_.acquire(0); // A confirmation that came too late for its own value.
    // The flag is read first so that a cancelled sender starts nothing, and again because the wait
    // may have ended through `cancel`.
    return !is_cancelled_ && ble_uart_tx_data(ble_, channel_, value) &&
           done_.acquire(timeout_ms_) && !is_cancelled_;
}

void BleUartSender::cancel() {
    // Set before the release, or a woken `send` could take it for a confirmation.
    is_cancelled_ = true;
    done_.release();
}
