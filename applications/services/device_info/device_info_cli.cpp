/*
 * Gathers all the properties into one text before printing, so that slow output does not keep the
 * registry locked.
 */
#include "applications/services/device_info/device_info_cli.h"

#include "applications/services/device_info/device_info.h"

#include <cstdio>

void cli_command_device_info(PipeSide*, std::string*, void*) {
    constexpr int kKeyWidth = 30;
    const vesk::Record<DeviceInfo> info{"device_info"};
    printf("%s", device_info_format(info.get(), kKeyWidth).c_str());
}
