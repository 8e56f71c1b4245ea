/// What the files of the BLE service share. BLE thread, except where noted.
#pragma once

#include "applications/services/ble/ble_command_engine.h"
#include "applications/services/ble/ble_http_repeater.h"
#include "applications/services/ble/ble_service.h"
#include "applications/services/ble/ble_streaming.h"
#include "applications/services/intercom/intercom.h"

#include <array>

extern const BleServiceConfig ble_service_configs[BleServiceIndexCount];
extern const BleCommandHandlers ble_commands[BleCommandCount];

struct Ble {
    Ble();

    vesk::EventLoop event_loop;
    vesk::CallQueue mailbox{event_loop, 1};       ///< System frames from the link's thread.
    vesk::CallQueue service_queue{event_loop, 6}; ///< Service frames from the link's thread.
    BleCommandEngine engine;

    /// Any thread may read it. Error is final.
    std::atomic<BleServiceStatus> status = BleServiceStatusReset;
    vesk::PubSub<BleState> on_status_change;

    vesk::Record<Intercom> intercom{"intercom"};
    IntercomChannel* channel = nullptr; ///< Null until the link is up.
    vesk::Subscription link_state;

    std::array<std::unique_ptr<BleServiceObject>, BleServiceIndexCount> services;
    bool has_init_response = false;
    bool is_initialising = false; ///< The Init command waits for the services to become ready.

    std::optional<BleHttpRepeater> http_repeater; ///< While the radio is enabled.
    std::optional<BleStreaming> streaming;        ///< While a central is connected.
};

/// Also starts or stops the state stream.
void ble_set_status(Ble* ble, BleServiceStatus status);

/// Draws the consequences of what `ble_service_init` or `ble_service_process` has returned.
void ble_check_service_outcome(Ble* ble, const BleServiceObject& service, bool outcome);
