#include "applications/services/status_lights/status_lights_cli.h"

#include <cstdio>

#include "applications/services/status_lights/status_lights.h"

void status_lights_cli_command(PipeSide*, std::string* args, void*) {
    Color color{.a = 0xFF};
    for (uint8_t* component : {&color.r, &color.g, &color.b}) {
        int value = 0;
        if (!args_read_int_and_trim(args, &value) || value < 0 || value > 255) {
            printf("Usage:\r\nstatus_lights <0-255> <0-255> <0-255>\r\n");
            return;
        }
        *component = static_cast<uint8_t>(value);
    }

    const vesk::Record<StatusLights> lights{"status_lights"};
    if (status_lights_run_preset(lights.get(), StatusLightsPresetStaticColor, color) !=
        StatusLightsStatusOk) {
        printf("Failed to set status lights color\r\n");
    }
}
