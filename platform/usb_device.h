/// The device side of the high-speed USB core: endpoints, their transfers and the bus events.
///
/// An endpoint is named by its address, with bit 7 set for IN. The core's interrupt is pending for
/// as long as an event waits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace platform::usb_device {

constexpr int16_t kInterruptLine = 73;

struct Event {
    enum class Type : uint8_t { BusReset, Unplugged, Suspend, Resume, Setup, TransferDone };

    Type type = Type::BusReset;
    uint8_t endpoint = 0;           ///< TransferDone.
    uint16_t length = 0;            ///< TransferDone: the bytes moved.
    std::array<uint8_t, 8> setup{}; ///< Setup: the request as it was on the wire.
};

std::optional<Event> take_event();

/// Takes effect after the status stage of the control transfer in progress.
void set_address(uint8_t address);

/// Endpoint 0 is always open. A bus reset closes the others and cancels every transfer.
void open_endpoint(uint8_t endpoint);
void close_endpoint(uint8_t endpoint);

/// The core reads or fills `buffer` when the host comes for it; it must live until TransferDone.
void start_transfer(uint8_t endpoint, uint8_t* buffer, uint16_t size);

/// A stall cancels the endpoint's transfer. On endpoint 0 the next request clears it.
void set_stalled(uint8_t endpoint, bool stalled);

} // namespace platform::usb_device
