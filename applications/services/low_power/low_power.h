/// Counts who needs the device awake (record "low_power"). With no holder left, both displays and
/// the light sensor sleep. The system starts with one holder.
#pragma once

#include <cstdint>

struct LowPower;

int32_t low_power_srv(void* context);

/// One holder more, or one less. Any thread; they only queue the request, and drop it when the
/// queue stays full for a second.
void low_power_lock(LowPower* low_power);
void low_power_unlock(LowPower* low_power);
