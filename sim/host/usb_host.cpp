#include "sim/host/usb_host.h"

#include "sim/chips/usb_cable.h"
#include "sim/core/options.h"
#include "sim/core/panel.h"
#include "sim/mcu/usb.h"

namespace sim {
namespace {

using Handshake = UsbDevice::Handshake;
using BusEvent = UsbDevice::Event::Type;

constexpr Time kDebounce = 100_ms;
constexpr Time kResetRecovery = 10_ms;
constexpr Time kTransactionGap = 20_us;
constexpr Time kByteTime = 20_ns; // 480 Mbit/s, less the protocol's share

/// More than every forwarded connection's window together; only a flood on a TAP gets here.
constexpr size_t kMaxQueuedFrames = 4096;

constexpr uint8_t kNetworkConnectionNotification = 0;

std::unique_ptr<Network> make_network() {
    if (!options().usb_tap.empty()) return make_tap(options().usb_tap);
    if (!options().attached) return make_attached_computer({});
    return make_attached_computer(
        {{"http", options().http_port, 80}, {"shell", options().shell_port, 23}});
}

} // namespace

UsbHost::UsbHost(UsbDevice& device) : device_{device}, network_{make_network()} {
    device_.on_ready([this] { wake(); });
    usb_core::on_change([this] { follow_cable(); });
    usb_cable::on_change([this](bool) { follow_cable(); });
    const auto set_suspended = [this](int64_t suspended) {
        suspend_wanted_ = suspended != 0;
        follow_suspend_switch();
    };
    panel::add_switch("usb_suspend", 0, 1, set_suspended, 10_ms);
}

void UsbHost::on_reset(Reset) {
    detach(usb_cable::plugged());
}

void UsbHost::on_stop(bool power_lost) {
    detach(usb_cable::plugged() && !power_lost);
}

void UsbHost::describe(Report& report) const {
    constexpr const char* kStateNames[] = {"detached",   "debouncing", "enumerating",
                                           "configured", "suspended",  "failed"};
    Report host;
    host.add("state", kStateNames[static_cast<size_t>(state_)]);
    if (enumerator_) enumerator_->describe(host);
    report.add("usb_host", host);
}

void UsbHost::follow_cable() {
    const bool present = usb_cable::plugged() && usb_core::pulled_up();
    if (present && state_ == State::Detached) {
        state_ = State::Debouncing;
        link_down(true);
        bus_.start(kDebounce);
    } else if (!present) {
        if (enumerator_) device_.signal(BusEvent::Unplugged);
        detach(usb_cable::plugged());
    }
}

void UsbHost::follow_suspend_switch() {
    if (suspend_wanted_ && state_ == State::Configured) {
        state_ = State::Suspended;
        device_.signal(BusEvent::Suspend);
        link_down(false);
    } else if (!suspend_wanted_ && state_ == State::Suspended) {
        state_ = State::Configured;
        device_.signal(BusEvent::Resume);
        if (connected_) link_up();
    }
}

void UsbHost::detach(bool expected_back) {
    state_ = State::Detached;
    connected_ = false;
    in_block_.clear();
    enumerator_.reset();
    bus_.stop();
    link_down(expected_back);
}

void UsbHost::link_up() {
    network_->link_up([this](wire::View frame) {
        if (frame.size() > enumerator_->function().max_frame_size) return;
        if (to_device_.size() < kMaxQueuedFrames) {
            to_device_.emplace_back(frame.begin(), frame.end());
        }
        wake();
    });
}

void UsbHost::link_down(bool expected_back) {
    network_->link_down(expected_back);
    to_device_.clear();
    frames_in_out_block_ = 0;
}

void UsbHost::wake() {
    if (enumerator_ && !bus_.running()) bus_.start(kTransactionGap);
}

void UsbHost::serve_bus() {
    if (state_ == State::Debouncing) {
        state_ = State::Enumerating;
        device_.signal(BusEvent::BusReset);
        enumerator_.emplace(device_);
        bus_.start(kResetRecovery);
    } else if (state_ == State::Enumerating) {
        enumerate();
    } else if (state_ == State::Configured) {
        size_t moved = poll_notification();
        moved += receive_block();
        moved += send_block();
        if (moved > 0) bus_.start(kTransactionGap + static_cast<Time>(moved) * kByteTime);
    }
}

void UsbHost::enumerate() {
    switch (enumerator_->step()) {
    case UsbEnumerator::Status::Waiting: return;
    case UsbEnumerator::Status::Busy: break;
    case UsbEnumerator::Status::Done:
        state_ = State::Configured;
        follow_suspend_switch();
        break;
    case UsbEnumerator::Status::Failed: state_ = State::Failed; return link_down(false);
    }
    wake();
}

// These three return the bytes that they have moved.

size_t UsbHost::poll_notification() {
    wire::Bytes notification;
    device_.in({enumerator_->address(), enumerator_->function().notify_endpoint}, notification);
    if (!notification.empty() && wire::u8(notification, 1) == kNetworkConnectionNotification) {
        connected_ = wire::le16(notification, 2) != 0;
        connected_ ? link_up() : link_down(false);
    }
    return notification.size();
}

size_t UsbHost::receive_block() {
    const ncm::Function& function = enumerator_->function();
    const size_t before = in_block_.size();
    if (device_.in({enumerator_->address(), function.in_endpoint}, in_block_) != Handshake::Ack) {
        return 0;
    }
    const size_t moved = in_block_.size() - before;
    // Only a short packet ends a block, if need be an empty one.
    if (moved == 0 || moved % function.packet_size != 0) {
        for (const wire::View frame : ncm::unpack(in_block_)) network_->receive(frame);
        in_block_.clear();
    }
    return moved;
}

size_t UsbHost::send_block() {
    if (to_device_.empty()) return 0;
    if (frames_in_out_block_ == 0) {
        frames_in_out_block_ =
            ncm::pack(to_device_, enumerator_->limits(), sequence_++, out_block_);
    }
    const UsbDevice::Target target{enumerator_->address(), enumerator_->function().out_endpoint};
    if (device_.out(target, out_block_) != Handshake::Ack) return 0;
    for (; frames_in_out_block_ > 0; --frames_in_out_block_) to_device_.pop_front();
    return out_block_.size();
}

} // namespace sim
