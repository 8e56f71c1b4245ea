/// What each system command does on its way out, and when its response comes.
#include "applications/services/ble/ble_i.h"
#include "lib/setting_provider/settings_file.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "Ble";

using Frame = BleIntercomFrameGeneric;

struct BleSettings {
    bool enabled = false;
};

SettingsFile<BleSettings> settings_file() {
    return {"/data/settings.json", 1, {setting::boolean("enabled", &BleSettings::enabled, false)}};
}

/// `action` names the request in the log.
bool send_request(Ble* ble, const Frame& frame, const char* action) {
    if (ble->status == BleServiceStatusError) {
        VESK_LOG_W(TAG, "No %s, error occurred", action);
        return false;
    }
    return ble->channel && ble_frame_send(ble->channel, frame);
}

/// Follows the status that the co-processor reports. False if either side is in error.
bool take_remote_status(Ble* ble, bool result, BleServiceStatus status) {
    if (!result) {
        VESK_LOG_W(TAG, "Failed to get state from remote");
    } else if (ble->status == BleServiceStatusError) {
        VESK_LOG_W(TAG, "Local service error");
    } else if (status == BleServiceStatusError) {
        VESK_LOG_W(TAG, "Remote service error");
    }
    ble_set_status(ble, result ? status : BleServiceStatusError);
    return ble->status != BleServiceStatusError;
}

std::optional<BleState> state_in(const Frame& frame) {
    const std::optional<BleState> state = ble_state_parse(frame.data);
    if (!state) VESK_LOG_W(TAG, "Malformed state dropped");
    return state;
}

bool init_request(Ble* ble, const Frame& frame) {
    return send_request(ble, frame, "init");
}

void init_response(Ble* ble, const Frame&) {
    if (ble->status == BleServiceStatusError) {
        return ble_command_engine_unblock_with_result(&ble->engine, false, BleCommandInit);
    }
    if (std::exchange(ble->has_init_response, true)) return;
    ble->is_initialising = true;
    for (const auto& service : ble->services) {
        ble_check_service_outcome(ble, *service, ble_service_init(service.get(), ble->channel));
    }
}

void finish_initialisation(Ble* ble) {
    ble->is_initialising = false;
    ble_set_status(ble, BleServiceStatusReady);
    ble_command_engine_unblock_with_result(&ble->engine, true);
    if (settings_file().load().enabled) ble_command_engine_start(&ble->engine, BleCommandEnable);
}

bool deinit_request(Ble* ble, const Frame&) {
    VESK_LOG_W(TAG, "Error: Intercom error");
    ble_set_status(ble, BleServiceStatusError);
    for (const auto& service : ble->services) ble_service_deinit(service.get());
    return false;
}

bool enable_request(Ble* ble, const Frame& frame) {
    if (ble->status != BleServiceStatusConnected) return send_request(ble, frame, "enable");
    ble_command_engine_unblock_with_result(&ble->engine, true);
    return true;
}

void enable_response(Ble* ble, const Frame& frame) {
    if (frame.result && frame.data.size() == 1 && frame.data[0] < BleServiceStatusCount) {
        ble_set_status(ble, BleServiceStatus{frame.data[0]});
        settings_file().save({.enabled = true});
    }
    if (!ble->http_repeater) ble->http_repeater.emplace(ble);
    ble_command_engine_unblock_with_result(&ble->engine, frame.result, BleCommandEnable);
    ble->on_status_change.publish({ble->status});
}

bool disable_request(Ble* ble, const Frame& frame) {
    return send_request(ble, frame, "disable");
}

void disable_response(Ble* ble, const Frame& frame) {
    ble_set_status(ble, frame.result ? BleServiceStatusReady : BleServiceStatusError);
    settings_file().save({.enabled = false});
    ble->http_repeater.reset();
    ble_command_engine_unblock_with_result(&ble->engine, frame.result, BleCommandDisable);
    ble->on_status_change.publish({ble->status});
}

bool get_status_request(Ble* ble, const Frame& frame) {
    return send_request(ble, frame, "status");
}

void get_status_response(Ble* ble, const Frame& frame) {
    const std::optional<BleState> state = state_in(frame);
    const bool result = state && take_remote_status(ble, frame.result, state->status);
    ble_command_engine_unblock_with_result(&ble->engine, result, BleCommandGetStatus, state);
}

/// The one request that comes from the co-processor.
bool set_status_request(Ble* ble, const Frame& frame) {
    const std::optional<BleState> state = state_in(frame);
    if (!state) return false;
    const bool result = take_remote_status(ble, frame.result, state->status);
    ble->on_status_change.publish(*state);
    return result;
}

bool forget_pairing_request(Ble* ble, const Frame& frame) {
    return send_request(ble, frame, "forget");
}

void forget_pairing_response(Ble* ble, const Frame& frame) {
    ble_command_engine_unblock_with_result(&ble->engine, frame.result, BleCommandForgetPairing);
}

} // namespace

constinit const BleCommandHandlers ble_commands[BleCommandCount] = {
    {},
    {init_request, init_response},
    {deinit_request},
    {enable_request, enable_response},
    {disable_request, disable_response},
    {get_status_request, get_status_response},
    {set_status_request},
    {forget_pairing_request, forget_pairing_response},
};

void ble_check_service_outcome(Ble* ble, const BleServiceObject& service, bool outcome) {
    const auto is_ready = [](const auto& each) { return each->ready; };
    if (!outcome && !service.ready) {
        VESK_LOG_W(TAG, "Error: %s - %s", service.config.name, service.error.c_str());
        ble->is_initialising = false;
        ble_set_status(ble, BleServiceStatusError);
        ble_command_engine_unblock_with_result(&ble->engine, false);
    } else if (ble->is_initialising &&
               std::all_of(ble->services.begin(), ble->services.end(), is_ready)) {
        finish_initialisation(ble);
    }
}
