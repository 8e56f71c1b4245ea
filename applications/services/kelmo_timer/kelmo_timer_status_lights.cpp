/// The status lights are red while work is being counted and green during a rest.
#include "applications/services/kelmo_timer/kelmo_timer_i.h"
#include "applications/services/status_lights/status_lights.h"

namespace {

struct KelmoTimerStatusLightsPreset {
    StatusLightsPreset preset;
    Color color;
};

// Indexed by KelmoTimerState: idle, work, rest.
constexpr KelmoTimerStatusLightsPreset kPresets[KelmoTimerStateMax] = {
    {StatusLightsPresetOff, {}},
    {StatusLightsPresetStaticColor, {.r = 150, .a = 255}},
    {StatusLightsPresetStaticColor, {.b = 5, .g = 150, .r = 10, .a = 255}},
};

// Returns nothing for events such as ticks, which leave the lights as they are.
std::optional<KelmoTimerState> state_to_show(const KelmoTimerEvent& event,
                                             KelmoTimerState current) {
    switch (event.type) {
    case KelmoTimerEventTypeStateChanged: return event.state_changed.state;
    // The machine has already moved on, perhaps to Work or Rest, but nothing is being counted yet,
    // so the lights go off.
    case KelmoTimerEventTypeIntervalEnded: return KelmoTimerStateIdle;
    case KelmoTimerEventTypePaused: return event.paused.is_paused ? KelmoTimerStateIdle : current;
    default: return std::nullopt;
    }
}

} // namespace

// The subscription owns the callback and with it the record of the lights; the timer is held by
// reference and has to outlive it.
vesk::Subscription kelmo_timer_status_lights_init(KelmoTimer& timer) {
    auto show = [&timer, lights = vesk::Record<StatusLights>{"status_lights"}](
                    const KelmoTimerEvent& event) {
        if (const auto state = state_to_show(event, timer.machine.state())) {
            const auto [preset, color] = kPresets[*state];
            status_lights_run_preset(lights.get(), preset, color);
        }
    };
    return vesk::subscribe<KelmoTimerEvent>(timer.events.handle(), std::move(show));
}
