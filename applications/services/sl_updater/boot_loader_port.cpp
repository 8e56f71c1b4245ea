#include "applications/services/sl_updater/boot_loader_port.h"

#include "vesk_hal/power.h"
#include "vesk_hal/serial_control.h"

namespace {

constexpr uint32_t kInitialBaudRate = 115200;
constexpr uint32_t kAutoBaudTimeoutMs = 13000;
/// For a full FIFO at the lowest rate.
constexpr uint32_t kDrainTimeoutMs = 100;

} // namespace

BootLoaderPort::BootLoaderPort() {
    log_storage_suspend_remote(log_storage_.get());
    serial_handle_ = vesk_hal_serial_control_acquire(VeskHalSerialIdUsart2);
    if (!serial_handle_) return;

    vesk_hal_serial_init(serial_handle_, kInitialBaudRate);
    vesk_hal_serial_set_rx_callback(serial_handle_, on_receive, this);
    vesk_hal_serial_async_rx_start(serial_handle_, false);
    vesk_hal_power_reset_917(true);
}

BootLoaderPort::~BootLoaderPort() {
    if (serial_handle_) {
        vesk_hal_power_reset_917(false);
        vesk_hal_serial_async_rx_stop(serial_handle_);
        vesk_hal_serial_set_rx_callback(serial_handle_, nullptr, nullptr);
        vesk_hal_serial_control_release(serial_handle_);
    }
    log_storage_resume_remote(log_storage_.get());
}

size_t BootLoaderPort::send(std::span<const uint8_t> bytes) {
    const size_t count =
        vesk_hal_serial_tx(serial_handle_, bytes.data(), bytes.size(), VeskWaitForever);
    return vesk_hal_serial_tx_wait_complete(serial_handle_, kDrainTimeoutMs) ? count : 0;
}

std::optional<uint32_t> BootLoaderPort::change_baud_rate(uint32_t baud_rate, uint8_t leader) {
    // The FIFO is empty, but its last character may still be on the wire.
    vesk_delay_ms(2);
    vesk_hal_serial_set_baud_rate(serial_handle_, baud_rate);
    send(leader);
    if (!vesk_hal_serial_set_auto_baud_rate(serial_handle_, VeskHalSerialAutoBaudRateMode0x55Frame,
                                            kAutoBaudTimeoutMs)) {
        return {};
    }
    return vesk_hal_serial_get_baud_rate(serial_handle_);
}

void BootLoaderPort::on_receive(VeskHalSerialHandle* handle, VeskHalSerialRxEvent events,
                                void* context) {
    auto* const self = static_cast<BootLoaderPort*>(context);
    vesk_check(handle == self->serial_handle_);
    if (!(events & VeskHalSerialRxEventData)) return;
    while (vesk_hal_serial_rx_available(handle)) {
        const uint8_t byte = vesk_hal_serial_rx(handle);
        self->rx_buffer_.send({&byte, 1}, 0);
    }
}
