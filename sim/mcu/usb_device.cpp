/*
 * Stands between a simulated host and the firmware's USB driver. The host calls `setup`, `in` and
 * `out` and gets a handshake at once; the firmware opens endpoints and starts transfers, and
 * learns what happened from a queue of events. The interrupt line is high while that queue holds
 * something. `ready_` tells the host when it is worth asking again after a Nak.
 */
#include "sim/mcu/usb_device.h"

#include <algorithm>

#include "sim/core/cpu.h"

namespace sim {
namespace {

// Both are endpoint 0; bit 7 picks the direction, and with it the row in `endpoints_`.
constexpr uint8_t kControlOut = 0x00;
constexpr uint8_t kControlIn = 0x80;

} // namespace

void UsbDevice::signal(Event::Type bus_event) {
    if (bus_event == Event::Type::BusReset || bus_event == Event::Type::Unplugged) {
        // Endpoints close and their transfers are dropped without a `TransferDone`. Events already
        // queued stay ahead of this one.
        endpoints_ = {};
        address_ = next_address_ = 0;
    }
    raise({.type = bus_event});
}

auto UsbDevice::setup(uint8_t address, const std::array<uint8_t, 8>& request) -> Handshake {
    if (address != address_) return Handshake::Silence;
    // Opening anew also clears a stall and any transfer left over from the previous request.
    set_open(kControlOut, true);
    set_open(kControlIn, true);
    raise({.type = Event::Type::Setup, .setup = request});
    return Handshake::Ack;
}

auto UsbDevice::in(Target target, std::vector<uint8_t>& data) -> Handshake {
    const Handshake answer = handshake(target);
    if (answer != Handshake::Ack) return answer;
    // An Ack implies a started transfer. The span is copied, so it outlasts the reset in
    // `complete`.
    const std::span<uint8_t> buffer = *at(target.endpoint).transfer;
    data.insert(data.end(), buffer.begin(), buffer.end());
    // A new address counts only after the control IN that answers the request. After
    // `set_address(5)` that answer still goes out under address 0, and the host uses 5 from then
    // on.
    if (target.endpoint == kControlIn) address_ = next_address_;
    complete(target.endpoint, buffer.size());
    return answer;
}

auto UsbDevice::out(Target target, std::span<const uint8_t> data) -> Handshake {
    const Handshake answer = handshake(target);
    if (answer != Handshake::Ack) return answer;
    const std::span<uint8_t> buffer = *at(target.endpoint).transfer;
    // Data beyond the buffer is cut off: of 100 bytes, a buffer of 64 takes 64, and the event
    // reports 64.
    const size_t length = std::min(data.size(), buffer.size());
    std::copy_n(data.begin(), length, buffer.begin());
    complete(target.endpoint, length);
    return answer;
}

auto UsbDevice::take_event() -> std::optional<Event> {
    if (events_.empty()) return {};
    const Event event = events_.front();
    events_.pop_front();
    cpu::set_interrupt(platform::usb_device::kInterruptLine, !events_.empty());
    return event;
}

// Only the span is kept, so the firmware's buffer must stay alive until the transfer is done or
// dropped.
void UsbDevice::start_transfer(uint8_t endpoint, std::span<uint8_t> buffer) {
    at(endpoint).transfer = buffer;
    ready_();
}

void UsbDevice::set_stalled(uint8_t endpoint, bool stalled) {
    at(endpoint).stalled = stalled;
    // Lifting the stall doesn't bring the transfer back; the firmware has to start another.
    if (stalled) at(endpoint).transfer.reset();
    ready_();
}

void UsbDevice::on_stop(bool) {
    endpoints_ = {};
    events_.clear();
    cpu::set_interrupt(platform::usb_device::kInterruptLine, false);
}

// A stall outranks a transfer, so one started on a stalled endpoint waits until the stall is
// lifted.
auto UsbDevice::handshake(Target target) -> Handshake {
    const Endpoint& endpoint = at(target.endpoint);
    if (target.address != address_ || !endpoint.open) return Handshake::Silence;
    if (endpoint.stalled) return Handshake::Stall;
    return endpoint.transfer ? Handshake::Ack : Handshake::Nak;
}

void UsbDevice::complete(uint8_t endpoint, size_t length) {
    // Until the firmware starts the next transfer the host gets Nak.
    at(endpoint).transfer.reset();
    raise({Event::Type::TransferDone, endpoint, static_cast<uint16_t>(length)});
}

void UsbDevice::raise(const Event& event) {
    events_.push_back(event);
    cpu::set_interrupt(platform::usb_device::kInterruptLine, true);
}

} // namespace sim

namespace platform::usb_device {

std::optional<Event> take_event() {
    const sim::Access access;
    return sim::get<sim::UsbDevice>().take_event();
}

void set_address(uint8_t address) {
    const sim::Access access;
    sim::get<sim::UsbDevice>().set_address(address);
}

void open_endpoint(uint8_t endpoint) {
    const sim::Access access;
    sim::get<sim::UsbDevice>().set_open(endpoint, true);
}

void close_endpoint(uint8_t endpoint) {
    const sim::Access access;
    sim::get<sim::UsbDevice>().set_open(endpoint, false);
}

// A size of 0 is a transfer too: the endpoint answers Ack with no data.
void start_transfer(uint8_t endpoint, uint8_t* buffer, uint16_t size) {
    const sim::Access access;
    sim::get<sim::UsbDevice>().start_transfer(endpoint, {buffer, size});
}

void set_stalled(uint8_t endpoint, bool stalled) {
    const sim::Access access;
    sim::get<sim::UsbDevice>().set_stalled(endpoint, stalled);
}

} // namespace platform::usb_device
