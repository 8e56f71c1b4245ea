#include "applications/services/status_lights/status_lights.h"

#include <algorithm>
#include <array>

#include "applications/services/intercom/intercom.h"

namespace {

constexpr char TAG[] = "StatusLights";

constexpr uint32_t kTimeoutMs = 5000;
constexpr uint8_t kBrightnessMax = 100;

enum StatusLightsCommandId : uint8_t {
    StatusLightsCommandIdRunPreset,
    StatusLightsCommandIdSetBrightness,
};

/// The id and its arguments, padded with zeros.
using StatusLightsCommand = std::array<uint8_t, 6>;

} // namespace

struct StatusLights {
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 1};
    /// One caller's turn. Nobody gets one until the link has either started or failed.
    vesk::Semaphore api_semaphore{1, 0};
    const vesk::Record<Intercom> intercom{"intercom"};
    IntercomChannel* intercom_ch = nullptr;

    IntercomStatus link_status() const {
        return vesk::value_of<IntercomStatus>(intercom_get_state(intercom.get()));
    }
};

namespace {

void status_lights_api_unlock(StatusLights* lights) {
    vesk_check(lights->api_semaphore.release());
}

void status_lights_init(StatusLights* lights) {
    if (lights->link_status() == IntercomStatusOk) {
        lights->intercom_ch = intercom_channel_open(
            lights->intercom.get(), IntercomChannelIdStatusLights, nullptr, nullptr);
    }
    status_lights_api_unlock(lights);
}

StatusLightsStatus status_lights_send_command(StatusLights* lights,
                                              const StatusLightsCommand& command) {
    if (lights->link_status() != IntercomStatusOk) return StatusLightsStatusError;
    if (intercom_tx(lights->intercom_ch, command.data(), command.size(), kTimeoutMs) ==
        command.size()) {
        return StatusLightsStatusOk;
    }
    return lights->link_status() == IntercomStatusOk ? StatusLightsStatusTimeout
                                                     : StatusLightsStatusError;
}

StatusLightsStatus status_lights_api_send_message(StatusLights* lights,
                                                  const StatusLightsCommand& command) {
    vesk_check(lights);
    // The service may be stuck announcing its channel, and would then never give out a turn.
    if (intercom_status_is_error(lights->link_status())) return StatusLightsStatusError;
    if (!lights->api_semaphore.acquire(kTimeoutMs)) {
        VESK_LOG_E(TAG, "Request timed out");
        return StatusLightsStatusTimeout;
    }
    const vesk::Finally end_of_turn{[lights] { status_lights_api_unlock(lights); }};
    return lights->calls.call([&] { return status_lights_send_command(lights, command); });
}

} // namespace

StatusLightsStatus status_lights_run_preset(StatusLights* lights, StatusLightsPreset preset,
                                            Color color) {
    vesk_check(preset < StatusLightsPresetsCount);
    return status_lights_api_send_message(
        lights, {StatusLightsCommandIdRunPreset, preset, color.b, color.g, color.r, color.a});
}

StatusLightsStatus status_lights_set_brightness(StatusLights* lights,
                                                StatusLightsBrightness brightness) {
    return status_lights_api_send_message(
        lights, {StatusLightsCommandIdSetBrightness, std::min(brightness.val, kBrightnessMax)});
}

bool status_lights_api_is_locked(StatusLights* lights) {
    vesk_check(lights);
    return lights->api_semaphore.count() == 0;
}

int32_t status_lights_srv(void*) {
    const auto lights = std::make_unique<StatusLights>();
    vesk::Subscription link_start;
    lights->event_loop.on_custom_event([&](uint32_t) {
        if (!link_start) return;
        link_start.reset();
        status_lights_init(lights.get());
    });
    link_start = vesk::observe<IntercomStatus>(intercom_get_state(lights->intercom.get()),
                                               [&](IntercomStatus status) {
                                                   if (status != IntercomStatusUnknown) {
                                                       lights->event_loop.raise(1);
                                                   }
                                               });
    vesk_record_create("status_lights", lights.get());
    lights->event_loop.run();
    return 0;
}
