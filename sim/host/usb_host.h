/// The computer's end of the USB cable: it enumerates the device and carries Ethernet frames
/// between its NCM function and a `Network`. An idle bus costs no events.
#pragma once

#include "sim/core/clock.h"
#include "sim/host/network.h"
#include "sim/host/usb_enumerator.h"

namespace sim {

class UsbHost : public Part {
public:
    /// The network is what the options ask for: forwarded ports or a TAP interface.
    explicit UsbHost(UsbDevice& device);

    void on_reset(Reset) override;
    void on_stop(bool power_lost) override;
    void describe(Report& report) const override;

private:
    enum class State { Detached, Debouncing, Enumerating, Configured, Suspended, Failed };

    void follow_cable();
    void follow_suspend_switch();
    void detach(bool expected_back);
    void link_up();
    void link_down(bool expected_back);

    void wake();
    void serve_bus();
    void enumerate();
    size_t poll_notification();
    size_t receive_block();
    size_t send_block();

    UsbDevice& device_;
    std::unique_ptr<Network> network_;
    State state_ = State::Detached;
    bool suspend_wanted_ = false;
    std::optional<UsbEnumerator> enumerator_;
    Timer bus_{[this] { serve_bus(); }};

    bool connected_ = false; ///< As the function last notified.
    std::deque<wire::Bytes> to_device_;
    wire::Bytes in_block_;
    wire::Bytes out_block_;
    size_t frames_in_out_block_ = 0;
    uint16_t sequence_ = 0;
};

} // namespace sim
