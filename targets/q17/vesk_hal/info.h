/// The firmware's build and the device's identity as key/value properties. Any thread.
#pragma once

#include <cstdint>

#include "lib/toolbox/property.h"

void vesk_hal_info_get_api_version(uint16_t* major, uint16_t* minor);
/// Calls `out` for each property, with the parts of its key joined by `sep`.
void vesk_hal_info_get(PropertyValueCallback out, char sep, void* context);
