/// The power controller's regulator, supplies and boosters.
#pragma once

#include <cstdint>

namespace platform::pwr {

/// Range 1 is the fastest.
void set_voltage_range(uint8_t range);
bool is_voltage_ready();

/// Supplies with a pin of their own stay isolated until they are marked valid.
enum class Supply : uint8_t { Io2, Usb };

void mark_valid(Supply supply);
void enable_usb_power();

enum class Booster : uint8_t { Epod, UsbEpod };

void enable(Booster booster);
bool is_ready(Booster booster);

} // namespace platform::pwr
