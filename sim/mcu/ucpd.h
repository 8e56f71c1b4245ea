/// UCPD1, seen from the CC lines. Messages are header and objects; framing and CRC are implied.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ucpd.h"
#include "sim/core/clock.h"
#include "sim/core/part.h"

namespace sim {

class Ucpd : public Part {
public:
    using Message = std::vector<uint8_t>;

    /// Whoever is at the other end of the cable.
    struct Partner {
        std::function<void(const Message&)> on_message;
        std::function<void()> on_hard_reset;
    };

    Ucpd();

    void connect(Partner partner) { partner_ = std::move(partner); }
    /// The partner's pull-ups.
    void set_cc(platform::ucpd::CcState state);
    /// A message has just ended on the wire. It is lost on a port that is not listening.
    void receive(const Message& message, bool damaged = false);
    void receive_hard_reset();

    /// Has the port find the line busy at its next `count` transmissions.
    void jam(unsigned count) { jammed_ = count; }

    /// How long a message of `size` bytes takes at 300 kbit/s.
    static Time duration(size_t size);

    // The firmware's side.
    void set_timing(const platform::ucpd::Timing& timing);
    void set_control(uint32_t mask, bool on);
    void release_dead_battery() { registers_.dead_battery = false; }
    void set_interrupts(uint32_t mask, bool on);
    uint32_t flags() const { return registers_.flags; }
    void clear_flags(uint32_t mask);
    platform::ucpd::CcState cc_state() const { return registers_.cc; }
    void send_message(uint32_t ordered_set, uint16_t size);
    void send_hard_reset();

private:
    struct Registers {
        uint32_t control = 0;
        uint32_t flags = 0;
        uint32_t interrupts = 0;
        bool bit_rate_fits = false;
        bool dead_battery = true;
        platform::ucpd::CcState cc;
        uint32_t tx_ordered_set = 0;
        uint16_t tx_size = 0; ///< 0 for a hard reset.
    };

    bool has(uint32_t controls) const;
    bool reaches_partner() const;
    void detect();
    void finish_transmission();
    void raise(uint32_t flags);

    Registers registers_;
    platform::ucpd::CcState wires_;
    Partner partner_;
    unsigned jammed_ = 0;
    Timer detector_timer_{[this] { detect(); }};
    Timer tx_timer_{[this] { finish_transmission(); }};
};

} // namespace sim
