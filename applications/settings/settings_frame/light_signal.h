/// Runs the status lights for as long as a scene lasts. Waits for services, so never make or end
/// one under the GUI lock.
#pragma once

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/status_lights/status_lights.h"
#include "lib/vesk/vesk.h"

inline constexpr Color kLightWhite{0xFF, 0xFF, 0xFF, 0xFF};

class LightSignal : vesk::Pinned {
public:
    LightSignal(StatusLightsPreset preset, Color color);
    ~LightSignal();

private:
    vesk::Record<StatusLights> lights_{"status_lights"};
};

/// "Ready to pair": blinks at full brightness, whatever the owner's setting.
class PairingSignal : vesk::Pinned {
public:
    explicit PairingSignal(Color color) : blink_{StatusLightsPresetBlink, color} {}

private:
    struct FullBrightness {
        FullBrightness();
        ~FullBrightness();

        vesk::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    };

    FullBrightness brightness_;
    LightSignal blink_;
};
