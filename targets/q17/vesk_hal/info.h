/// The firmware's build and the device's identity as key/value properties. Any thread.
#pragma once

#include <cstdint>

/// The texts last only for the call; `last` marks the final property.
using VeskHalInfoCallback = void (*)(const char* key, const char* value, bool last, void* context);

void vesk_hal_info_get_api_version(uint16_t* major, uint16_t* minor);
/// Calls `out` for each property, with the parts of its key joined by `sep`.
void vesk_hal_info_get(VeskHalInfoCallback out, char sep, void* context);
