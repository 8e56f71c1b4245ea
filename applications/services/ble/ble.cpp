/// The service's thread, its side of the channel, and the public operations.
#include "applications/services/ble/ble_i.h"

namespace {

constexpr char TAG[] = "Ble";

/// How long the link's thread may wait for this one.
constexpr uint32_t kHandOverTimeoutMs = 100;

enum Event : uint32_t {
    EventWorkWaiting = 1U << 0,
    EventLost = 1U << 1,
    EventInit = 1U << 2,
    EventDeinit = 1U << 3,
};

void ble_service_process_mailbox(Ble* ble, BleIntercomFrameGeneric frame) {
    BleServiceObject* const service = ble->services[frame.service_index].get();
    auto process = [=, frame = std::move(frame)] {
        ble_check_service_outcome(ble, *service, ble_service_process(service, frame));
        // This may have been the confirmation that a run was waiting for.
        ble_service_run(service);
    };
    if (!ble->service_queue.post(std::move(process), kHandOverTimeoutMs)) {
        VESK_LOG_W(TAG, "%s - unable to enqueue for processing", service->config.name);
    }
}

void ble_intercom_rx_callback(const void* data, size_t data_size, void* context) {
    Ble* const ble = static_cast<Ble*>(context);
    auto frame = ble_frame_parse(byte_view(data, data_size));
    if (!frame || frame->service_index >= BleServiceIndexCount) {
        VESK_LOG_W(TAG, "Malformed frame dropped");
    } else if (frame->source == BleIntercomFrameSourceService) {
        ble_service_process_mailbox(ble, std::move(*frame));
    } else if (!ble->mailbox.post([=] { ble_command_engine_run(&ble->engine, *frame); },
                                  kHandOverTimeoutMs)) {
        VESK_LOG_W(TAG, "Packet lost!");
        ble->event_loop.raise(EventLost);
    }
}

void ble_custom_event_callback(Ble* ble, uint32_t events) {
    // A link that has failed meanwhile needs no channel.
    if (events & EventDeinit) {
        if (ble->engine.current) ble_command_engine_unblock_with_result(&ble->engine, false);
        ble_command_engine_start(&ble->engine, BleCommandDeinit);
    } else if (events & EventInit) {
        ble->channel = intercom_channel_open(ble->intercom.get(), IntercomChannelIdBle,
                                             ble_intercom_rx_callback, ble);
        ble_command_engine_start(&ble->engine, BleCommandInit);
    }
    if (events & EventLost) ble_command_engine_unblock_with_result(&ble->engine, false);

    ble_command_engine_take_up(&ble->engine);
    for (const auto& service : ble->services) ble_service_run(service.get());
}

void ble_streaming_update(Ble* ble, BleServiceStatus status) {
    if (status != BleServiceStatusConnected) {
        ble->streaming.reset();
    } else if (!ble->streaming) {
        ble->streaming.emplace(ble);
    }
}

} // namespace

Ble::Ble()
    : engine{this, ble_commands, event_loop, [this] { event_loop.raise(EventWorkWaiting); }} {
    for (const BleServiceConfig& config : ble_service_configs) {
        services[config.index] = std::make_unique<BleServiceObject>(
            config, [this] { event_loop.raise(EventWorkWaiting); });
    }
    event_loop.on_custom_event(
        [this](uint32_t events) { ble_custom_event_callback(this, events); });
    link_state = vesk::observe<IntercomStatus>(intercom_get_state(intercom.get()),
                                               [this](IntercomStatus link) {
                                                   if (link == IntercomStatusOk) {
                                                       event_loop.raise(EventInit);
                                                   }
                                                   if (intercom_status_is_error(link)) {
                                                       event_loop.raise(EventDeinit);
                                                   }
                                               });
}

void ble_set_status(Ble* ble, BleServiceStatus status) {
    if (ble->status == BleServiceStatusError) return;
    ble->status = status;
    ble_streaming_update(ble, status);
}

int32_t ble_srv(void*) {
    const auto ble = std::make_unique<Ble>();
    vesk_record_create("ble", ble.get());
    ble->event_loop.run();
    return 0;
}

VeskPubSub* ble_get_pubsub(Ble* ble) {
    vesk_check(ble);
    return ble->on_status_change.handle();
}

BleServiceStatus ble_get_last_status(Ble* ble) {
    vesk_check(ble);
    return ble->status;
}

bool ble_get_state(Ble* ble, BleState* out) {
    vesk_check(ble && out);
    return ble_command_engine_execute(&ble->engine, BleCommandGetStatus, out);
}

bool ble_start(Ble* ble) {
    vesk_check(ble);
    return ble_command_engine_execute(&ble->engine, BleCommandEnable);
}

bool ble_stop(Ble* ble) {
    vesk_check(ble);
    return ble_command_engine_execute(&ble->engine, BleCommandDisable);
}

bool ble_forget(Ble* ble) {
    BleState state;
    return ble_get_state(ble, &state) &&
           (state.status == BleServiceStatusConnectable ||
            state.status == BleServiceStatusConnected) &&
           ble_command_engine_execute(&ble->engine, BleCommandForgetPairing);
}
