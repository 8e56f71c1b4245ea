/// The status lights, which the co-processor drives and animates (record "status_lights").
///
/// Any thread may call. A call blocks until its command is on the link, and waits at most 5 s for
/// the link to start or for other callers.
#pragma once

#include "lib/toolbox/color.h"

#include <cstdint>

enum StatusLightsPreset : uint8_t {
    StatusLightsPresetOff,
    StatusLightsPresetStaticColor,
    StatusLightsPresetFade,
    StatusLightsPresetRainbowGradient,
    StatusLightsPresetBlink,
    StatusLightsPresetNotification,
    StatusLightsPresetsCount,
};

enum StatusLightsStatus : uint8_t {
    StatusLightsStatusOk,
    StatusLightsStatusTimeout,
    StatusLightsStatusError, ///< The link has failed.
};

/// Percent.
struct StatusLightsBrightness {
    uint8_t val = 100;
};

struct StatusLights;

int32_t status_lights_srv(void* context);

StatusLightsStatus status_lights_run_preset(StatusLights* lights, StatusLightsPreset preset,
                                            Color color);

/// More than 100 counts as 100.
StatusLightsStatus status_lights_set_brightness(StatusLights* lights,
                                                StatusLightsBrightness brightness);

/// True while a call would have to wait. Does not block.
bool status_lights_api_is_locked(StatusLights* lights);
