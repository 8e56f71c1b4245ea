#pragma once

#include "lib/cli/cli_command.h"

/// `display`: shows an image, sets the brightness or the back display's grey levels.
void cli_command_display(PipeSide* pipe, std::string* args, void* context);

/// `light_sensor`: prints one reading of the sensor.
void cli_command_light_sensor(PipeSide* pipe, std::string* args, void* context);
