/// The column of icons at the right edge of the back display, above every app: BLE, Wi-Fi, sound,
/// USB and battery. It follows the services by itself (record "status_bar").
#pragma once

#include <cstdint>

int32_t status_bar_srv(void* argument);
