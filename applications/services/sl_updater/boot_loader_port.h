/// The serial line to the co-processor's boot loader, which runs for as long as the object lives.
#pragma once

#include "applications/services/log_storage/log_storage.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/serial.h"

#include <optional>
#include <span>

class BootLoaderPort : vesk::Pinned {
public:
    /// Takes USART2 from the log capture and restarts the co-processor into its boot loader.
    BootLoaderPort();
    /// Restarts the co-processor into its firmware.
    ~BootLoaderPort();

    /// False, and the co-processor is left alone, when somebody else has the port.
    explicit operator bool() const { return serial_handle_ != nullptr; }

    /// Filled by the interrupt, which drops what does not fit.
    vesk::StreamBuffer& rx_buffer() { return rx_buffer_; }

    /// Returns how many bytes have left the port.
    size_t send(std::span<const uint8_t> bytes);
    void send(uint8_t key) { send({&key, 1}); }

    /// Switches to about `baud_rate`, sends `leader` and measures the boot loader's 0x55. Returns
    /// the exact rate.
    std::optional<uint32_t> change_baud_rate(uint32_t baud_rate, uint8_t leader);

private:
    static void on_receive(VeskHalSerialHandle* handle, VeskHalSerialRxEvent events, void* context);

    vesk::Record<LogStorage> log_storage_{"log_storage"};
    vesk::StreamBuffer rx_buffer_{512};
    VeskHalSerialHandle* serial_handle_ = nullptr;
};
