/// The general-purpose timers, as far as the LED matrix's row scan needs them. They count upwards.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/nvic.h"

namespace platform::tim {

enum class Instance : uint8_t { Tim5, Tim8 };

constexpr nvic::Line kTim5Line = 48;

struct Config {
    uint32_t prescaler = 1;  ///< Divides the system clock.
    uint32_t period = 1;     ///< In counts.
    uint8_t repetitions = 0; ///< Further periods before an update.
    bool preload = false;
    bool one_pulse = false; ///< Stops at the update.
    bool trigger_on_update = false;
    std::optional<Instance> started_by{}; ///< The timer whose trigger output starts this one.
};

enum class Mode : uint8_t { Frozen, Toggle, Pwm1 };
enum class Output : uint8_t { None, Main, Complementary };

struct Channel {
    Mode mode = Mode::Frozen;
    uint32_t compare = 0;
    Output output = Output::None;
    bool inverted = false;
};

void configure(Instance timer, const Config& config);
/// `number` is 1 to 4.
void configure_channel(Instance timer, unsigned number, const Channel& channel);
/// Without it, no channel of TIM8 reaches its pin.
void enable_main_output(Instance timer);
void start(Instance timer);

/// Set each time the count reaches the compare value of channel 1.
bool compare1_flag(Instance timer);
void clear_compare1_flag(Instance timer);
void set_compare1_interrupt(Instance timer, bool enabled);
bool is_compare1_interrupt_enabled(Instance timer);

} // namespace platform::tim
