/// The USB Power Delivery source at the other end of the cable. It sets VBUS.
#pragma once

#include <optional>

#include "sim/mcu/ucpd.h"

namespace sim {

class PdSource : public Part {
public:
    explicit PdSource(Ucpd& port);

    void describe(Report& report) const override;

private:
    enum class Kind {
        Fixed,        ///< 5 V 3 A and 9 V 2 A.
        Programmable, ///< 5 V 3 A and 3.3 to 11 V 3 A.
        Plain,        ///< No Power Delivery; 1.5 A by its pull-up.
        Resetting,    ///< Answers every request with a hard reset.
    };

    struct Contract {
        uint32_t millivolts;
        bool expires;
    };

    /// Back to 5 V and, after a moment, to making offers.
    void start_over();
    void hard_reset();
    void offer();
    void on_message(const Ucpd::Message& message);
    void on_request(uint32_t request);
    std::optional<Contract> judge(uint32_t request) const;
    void send(uint8_t type, const std::vector<uint32_t>& objects,
              std::function<void()> on_acknowledged);
    void transmit();
    /// The one thing that the source is waiting to do.
    void plan(Time delay, std::function<void()> step);

    Ucpd& port_;
    Kind kind_ = Kind::Fixed;
    unsigned offers_left_ = 0;
    unsigned hard_resets_ = 0;
    unsigned contracts_ = 0;
    uint8_t message_id_ = 0;

    Ucpd::Message outgoing_;
    unsigned attempts_left_ = 0;
    std::function<void()> on_acknowledged_;
    Timer tx_timer_{[this] { transmit(); }};

    std::function<void()> step_;
    Timer step_timer_{[this] { std::exchange(step_, {})(); }};
};

} // namespace sim
