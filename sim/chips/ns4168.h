/// The NS4168 amplifier and the speaker behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace sim::amplifier {

bool enabled();
/// The rising edges counted at power-on, which select the high-pass filter.
unsigned filter_pulses();
/// Samples that have reached the speaker since the simulator started.
uint64_t samples_played();

/// Calls `listener` with each stretch of mono sound, once it has been played.
void on_sound(std::function<void(std::span<const int16_t> samples, uint32_t rate_hz)> listener);

void add_to_board();

} // namespace sim::amplifier
