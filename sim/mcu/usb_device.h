/// The device side of the USB core, as the host on the cable meets it.
///
/// The unit is the transfer that the firmware has started, not the packet: the host gets or fills
/// it whole, and accounts for the time on the wire itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "platform/usb_device.h"
#include "sim/core/part.h"

namespace sim {

class UsbDevice : public Part {
public:
    using Event = platform::usb_device::Event;

    enum class Handshake { Ack, Nak, Stall, Silence };

    struct Target {
        uint8_t address;
        uint8_t endpoint; ///< With bit 7 for IN.
    };

    /// Calls `listener` whenever an endpoint that said Nak may have another answer.
    void on_ready(std::function<void()> listener) { ready_ = std::move(listener); }

    void signal(Event::Type bus_event);
    Handshake setup(uint8_t address, const std::array<uint8_t, 8>& request);
    /// Appends to `data`.
    Handshake in(Target target, std::vector<uint8_t>& data);
    Handshake out(Target target, std::span<const uint8_t> data);

    // The firmware's side
    std::optional<Event> take_event();
    void set_address(uint8_t address) { next_address_ = address; }
    void set_open(uint8_t endpoint, bool open) { at(endpoint) = {.open = open}; }
    void start_transfer(uint8_t endpoint, std::span<uint8_t> buffer);
    void set_stalled(uint8_t endpoint, bool stalled);

    void on_stop(bool) override;

private:
    struct Endpoint {
        bool open = false;
        bool stalled = false;
        std::optional<std::span<uint8_t>> transfer{};
    };

    Endpoint& at(uint8_t endpoint) { return endpoints_[endpoint >> 7][endpoint & 0x0F]; }
    Handshake handshake(Target target);
    void complete(uint8_t endpoint, size_t length);
    void raise(const Event& event);

    std::array<std::array<Endpoint, 16>, 2> endpoints_{};
    std::deque<Event> events_;
    uint8_t address_ = 0;
    uint8_t next_address_ = 0;
    std::function<void()> ready_ = [] {};
};

} // namespace sim
