/// The audio interface, seen from the amplifier on its pins.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace sim {

using SoundListener = std::function<void(std::span<const int16_t> samples, uint32_t rate_hz)>;

/// Calls `listener` with each stretch of samples once it has been clocked out.
void on_sai_samples(SoundListener listener);

void add_sai();

} // namespace sim
