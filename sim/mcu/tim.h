/// TIM5 and TIM8. A running timer causes no events: its count is worked out from the clock, and
/// only an enabled compare interrupt is scheduled.
#pragma once

#include <array>
#include <functional>

#include "platform/tim.h"
#include "sim/core/clock.h"
#include "sim/core/part.h"
#include "sim/mcu/rcc.h"

namespace sim {

class Tim {
public:
    Tim(Peripheral peripheral, std::optional<platform::nvic::Line> line);

    bool running() const { return started_ != kNever; }
    /// When the counter started from zero; the first update follows one period later.
    Time started() const { return started_; }
    /// The duration of `count` counts.
    Time counts(uint32_t count) const;
    /// From one update to the next.
    Time period() const { return counts(config.period); }
    /// The next update whose number, counted from the start, is a multiple of `every`.
    Time next_update(unsigned every) const;
    /// Whether channel `number` would put pulses on its pin.
    bool drives_pin(unsigned number) const;

    void start();
    bool compare_flag() const;
    void clear_compare_flag();
    void set_compare_interrupt(bool enabled);
    bool compare_interrupt() const { return compare_interrupt_; }

    platform::tim::Config config;
    std::array<platform::tim::Channel, 4> channels{};
    bool main_output = false;
    std::function<void()> on_start;

private:
    Time first_compare_after(Time time) const;
    void update_interrupt();

    Peripheral peripheral_;
    std::optional<platform::nvic::Line> line_;
    Time started_ = kNever;
    Time flag_cleared_ = 0;
    bool compare_interrupt_ = false;
    Timer compare_{[this] { update_interrupt(); }};
};

struct Timers : Part {
    Tim tim5{Peripheral::Tim5, platform::tim::kTim5Line};
    Tim tim8{Peripheral::Tim8, std::nullopt};
};

} // namespace sim
