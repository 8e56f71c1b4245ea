/*
 * Controls the co-processor's Matter backend over an intercom channel on behalf of other threads.
 * Most public functions queue their work to one service thread, which sends a frame and, where a
 * response is expected, waits for it there. Received frames go from the channel's callback into an
 * inbox; the reports among them update the stored state and inform subscribers. The start of the
 * backend is queued before the service is published, so it runs ahead of the work that clients
 * queue. Without a channel, no frame can be sent and such requests fail.
 */
#include "applications/services/matter/matter.h"

#include "applications/services/intercom/intercom.h"
#include "applications/services/matter/matter_certification.h"
#include "applications/services/matter/matter_frame.h"
#include "applications/services/power/power.h"
#include "lib/bytes/bytes.h"
#include "lib/toolbox/text.h"
#include "vesk_hal/rtc.h"
#include "vesk_hal/version.h"

namespace {

constexpr char TAG[] = "Matter";

constexpr uint32_t kQueueDepth = 4;
/// For a call to begin, for a frame to go out, and for its response.
constexpr uint32_t kTimeoutMs = 5000;
constexpr uint32_t kLinkTimeoutMs = 2000;
constexpr uint32_t kRebootDelayMs = 2500;
constexpr uint32_t kCommissioningWindowS = 900;

/// For a board whose OTP has not been programmed.
constexpr uint8_t kFallbackHardwareVersion = 4;
constexpr char kFallbackHardwareVersionCode[] = "4.Q17.B0.C0";

// Declared early because the inbox inside Matter calls it, while its body needs the complete type.
void matter_handle_frame(Matter* matter, const MatterIntercomFrame& frame);

void reboot() {
    power_reboot(vesk::Record<Power>{"power"}.get(), PowerRebootNormal);
}

} // namespace

struct Matter {
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, kQueueDepth};
    vesk::Inbox<MatterIntercomFrame> received{
        event_loop, kQueueDepth, [this](const auto& frame) { matter_handle_frame(this, frame); }};
    vesk::PubSub<MatterEvent> events;
    vesk::State<MatterSwitchState> switch_state;
    vesk::Timer reboot_timer{VeskTimerTypeOnce, reboot};

    vesk::Record<Intercom> intercom{"intercom"};
    IntercomChannel* channel = nullptr; ///< Stays null if the link was not up in time.

    /// While requests are under way, the reported state is not yet the one that will hold.
    uint32_t unanswered_switch_requests = 0;
    MatterSwitchState requested_switch_state = MatterSwitchStateUnknown;

    MatterCommissionedFabrics fabrics;
    // Filled before the record exists and not written afterwards, so
    // matter_get_certification_config can copy it on the caller's thread. Setting a new type does
    // not change it.
    MatterCertificationConfig cert_config;
};

namespace {

// What the co-processor reports of its own accord

void take_switch_state(Matter* matter, MatterSwitchState state) {
    if (state >= MatterSwitchStateMax) return;
    // The switch may also report without being asked, so the count is kept from falling below
    // zero.
    if (matter->unanswered_switch_requests > 0) --matter->unanswered_switch_requests;
    if (state == matter->switch_state.get()) return;
    if (state != MatterSwitchStateUnknown) {
        VESK_LOG_I(TAG, "Switch state: %s", state == MatterSwitchStateOn ? "ON" : "OFF");
    }
    matter->switch_state.set(state);
}

void take_commissioning_status(Matter* matter, MatterCommissioningStatus status) {
    if (status >= MatterCommissioningStatusMax) return;
    matter->fabrics.last_status = status;
    matter->fabrics.last_status_at = vesk_hal_rtc_get_timestamp_ms();
    matter->events.publish({.type = MatterEventTypeCommissioning, .commissioning = {status}});
}

void take_fabric_count(Matter* matter, uint8_t count) {
    matter->fabrics.count = count;
    matter->events.publish({.type = MatterEventTypeFabricCountChanged, .fabric_count = count});
}

// Whatever is not listed here counts as a response. A new kind of unrequested frame must be added,
// or exchange() would take it for the answer.
bool is_report(const MatterIntercomFrame& frame) {
    return frame.type == MatterIntercomFrameTypeSwitchState ||
           frame.type == MatterIntercomFrameTypeCommissionStatus ||
           frame.type == MatterIntercomFrameTypeFabricCountUpdate;
}

void matter_handle_frame(Matter* matter, const MatterIntercomFrame& frame) {
    vesk_check(frame.type < MatterIntercomFrameTypeMax);
    const uint8_t value = frame.payload[0];
    switch (frame.type) {
    case MatterIntercomFrameTypeSwitchState:
        return take_switch_state(matter, MatterSwitchState{value});
    case MatterIntercomFrameTypeCommissionStatus:
        return take_commissioning_status(matter, MatterCommissioningStatus{value});
    case MatterIntercomFrameTypeFabricCountUpdate: return take_fabric_count(matter, value);
    default: return;
    }
}

// The channel

void matter_intercom_rx_callback(const void* data, size_t data_size, void* context) {
    MatterIntercomFrame frame;
    vesk_check(data_size == sizeof frame);
    std::memcpy(&frame, data, sizeof frame);
    // With a timeout of zero, a full inbox loses the frame instead of holding up whoever delivers
    // it.
    if (!static_cast<Matter*>(context)->received.put(frame, 0)) VESK_LOG_W(TAG, "Dropping frame");
}

void open_channel(Matter* matter) {
    // Declared before the subscription, and so destroyed after it, because the callback refers to
    // it.
    vesk::Semaphore link_is_up{1, 0};
    const vesk::Subscription link = vesk::observe<IntercomStatus>(
        intercom_get_state(matter->intercom.get()), [&](IntercomStatus status) {
            if (status == IntercomStatusOk) link_is_up.release();
        });
    if (!link_is_up.acquire(kLinkTimeoutMs)) return;
    matter->channel = intercom_channel_open(matter->intercom.get(), IntercomChannelIdMatter,
                                            matter_intercom_rx_callback, matter);
}

MatterStatus matter_send_frame(Matter* matter, const MatterIntercomFrame& frame) {
    if (!matter->channel) return MatterStatusError;
    const size_t sent = intercom_tx(matter->channel, &frame, sizeof frame, kTimeoutMs);
    return sent == sizeof frame ? MatterStatusOk : MatterStatusTimeout;
}

/// Sends `frame` and replaces it with the response. Reports that come first are handled as ever.
MatterStatus exchange(Matter* matter, MatterIntercomFrame& frame,
                      MatterIntercomFrameType response) {
    if (const MatterStatus failure = matter_send_frame(matter, frame)) return failure;
    // One deadline spans the whole wait, so reports do not extend it: one that arrives after 3000
    // ms leaves 2000 ms for the response.
    const vesk::Deadline deadline{kTimeoutMs};
    while (const auto received = matter->received.get(deadline.remaining())) {
        frame = *received;
        // The event loop cannot empty the inbox while this thread waits here, so reports are
        // handled by hand. A response passes through without effect.
        matter_handle_frame(matter, frame);
        if (!is_report(frame)) return frame.type == response ? MatterStatusOk : MatterStatusError;
    }
    return MatterStatusTimeout;
}

// Requests, on the service's thread

MatterStatus init_backend(Matter* matter) {
    open_channel(matter);
    if (!matter->channel) return MatterStatusError;
    // matter_srv carries on when the configuration could not be loaded, so the value is checked
    // before it is used.
    if (matter->cert_config.actual >= MatterCertificationTypeMax) return MatterStatusBadConfig;
    const std::string cd = matter_certification_get_cd(matter->cert_config.actual);
    if (cd.empty()) return MatterStatusFsError;

    // Number and code are chosen by the same test, so the frame never mixes a real version with a
    // fallback one.
    const bool has_version = vesk_hal_version_get_hw_version() != 0;
    const uint8_t hardware_version_num =
        has_version ? vesk_hal_version_get_hw_version() : kFallbackHardwareVersion;
    const char* const hardware_version_str =
        has_version ? vesk_hal_version_get_hw_version_code() : kFallbackHardwareVersionCode;
    MatterIntercomFrame frame{MatterIntercomFrameTypeInitialization};
    // The order of these writes is the layout of the frame, so moving one shifts what follows. The
    // version text may use one byte less than its field, which leaves room for the terminator.
    ByteWriter{frame.payload}
        .u8(hardware_version_num)
        .text(hardware_version_str, kMatterHardwareVersionFieldSize - 1)
        .fill(2) // The terminator, and padding.
        .text(cd, kMatterDeclarationFieldSize)
        .u16(static_cast<uint16_t>(cd.size()));
    return exchange(matter, frame, MatterIntercomFrameTypeBackendReady);
}

void set_switch_state(Matter* matter, MatterSwitchState state) {
    // Say Off is reported, and On has been sent but not answered. A call for Off matches the
    // reported state, yet it must be sent, or the switch would end up On. With nothing unanswered,
    // the same call is skipped.
    const bool is_about_to_differ =
        matter->unanswered_switch_requests > 0 && state != matter->requested_switch_state;
    if (state == matter->switch_state.get() && !is_about_to_differ) return;

    const MatterIntercomFrame frame{.type = MatterIntercomFrameTypeSwitchState, .payload = {state}};
    // A frame that did not go out gets no answer, so it must not be counted.
    if (matter_send_frame(matter, frame) != MatterStatusOk) return;
    ++matter->unanswered_switch_requests;
    matter->requested_switch_state = state;
}

MatterStatus start_commissioning(Matter* matter, MatterCommissioningInfo* info) {
    MatterIntercomFrame frame{MatterIntercomFrameTypeCommission};
    if (const MatterStatus failure = exchange(matter, frame, MatterIntercomFrameTypePairingCodes)) {
        return failure;
    }

    // A success byte comes first, then both codes at the full size of their fields in `info`, so
    // resizing the first field shifts where the second is read. On failure `info` stays untouched.
    ByteReader codes{frame.payload};
    if (const bool success = codes.u8(); !success) {
        VESK_LOG_E(TAG, "Failed to get pairing info");
        return MatterStatusUnprovisioned;
    }
    text_copy(info->qr_code, codes.text(sizeof info->qr_code));
    text_copy(info->manual_code, codes.text(sizeof info->manual_code));
    info->window_duration_s = kCommissioningWindowS;
    VESK_LOG_I(TAG, "Pairing codes received");
    return MatterStatusOk;
}

MatterStatus factory_reset(Matter* matter, MatterReboot reboot_mode) {
    // Success means that the frame went out; no response is awaited.
    const MatterStatus status = matter_send_frame(matter, {MatterIntercomFrameTypeReset});
    if (status != MatterStatusOk) {
        VESK_LOG_E(TAG, "Failed to send the reset");
    } else if (reboot_mode == MatterRebootAutomatically) {
        // Once the caller has its answer, because a subscriber may wait for the caller's thread.
        matter->event_loop.pend([matter] {
            // Subscribers have 2.5 seconds between this event and the reboot.
            matter->events.publish({MatterEventTypeWillReboot});
            matter->reboot_timer.start(kRebootDelayMs);
        });
    }
    return status;
}

// How they get there

MatterStatus post(Matter* matter, std::function<void()> work) {
    // Success means only that the work was queued; a later failure does not reach the caller. The
    // work must own what it captures, since the caller may have moved on when it runs.
    vesk_check(matter);
    return matter->calls.post(std::move(work), kTimeoutMs) ? MatterStatusOk : MatterStatusTimeout;
}

/// Unlike `CallQueue::call`, it gives up when the calls ahead keep it from beginning in time.
MatterStatus call(Matter* matter, const std::function<MatterStatus()>& work) {
    vesk_check(matter);
    return matter->calls.call_within(kTimeoutMs, work).value_or(MatterStatusTimeout);
}

void matter_init_backend(Matter* matter) {
    // Queued rather than run at once, because waiting for the link and the response can take
    // several seconds, during which clients would find no record.
    post(matter, [=] {
        if (const MatterStatus failure = init_backend(matter)) {
            VESK_LOG_E(TAG, "Backend not started: status %d", failure);
        }
    });
}

} // namespace

int32_t matter_srv(void*) {
    const auto matter = std::make_unique<Matter>();
    if (matter_certification_read_config(&matter->cert_config) != MatterStatusOk) {
        VESK_LOG_E(TAG, "Failed to load certification config");
    }
    matter_init_backend(matter.get());
    vesk_record_create("matter", matter.get());
    matter->event_loop.run();
    return 0;
}

VeskPubSub* matter_get_pubsub(Matter* matter) {
    vesk_check(matter);
    return matter->events.handle();
}

VeskState* matter_get_switch_state(Matter* matter) {
    vesk_check(matter);
    return matter->switch_state.handle();
}

MatterStatus matter_set_switch_state(Matter* matter, MatterSwitchState state) {
    return post(matter, [=] { set_switch_state(matter, state); });
}

MatterStatus matter_set_switch_startup_mode(Matter* matter, MatterSwitchStartupMode mode) {
    return post(matter, [=] {
        matter_send_frame(matter,
                          {.type = MatterIntercomFrameTypeSwitchStartupMode, .payload = {mode}});
    });
}

MatterStatus matter_factory_reset(Matter* matter, MatterReboot reboot_mode) {
    return call(matter, [=] { return factory_reset(matter, reboot_mode); });
}

MatterStatus matter_enable_commissioning(Matter* matter, MatterCommissioningInfo* info) {
    vesk_check(info);
    // The service writes to `info` while the caller is blocked, so the caller's own memory will
    // do. Beginning, sending and the response may each take 5 seconds, about 15 in all.
    return call(matter, [=] { return start_commissioning(matter, info); });
}

MatterStatus matter_get_commissioned_fabrics(Matter* matter, MatterCommissionedFabrics* fabrics) {
    vesk_check(fabrics);
    // Copied on the thread that also updates it, so the count, the status and its time belong
    // together.
    return call(matter, [=] {
        *fabrics = matter->fabrics;
        return MatterStatusOk;
    });
}

MatterStatus matter_set_certification_config(Matter* matter, MatterCertificationType type) {
    vesk_check(matter && type < MatterCertificationTypeMax);
    // Runs on the caller's thread and needs the service for nothing but the null check.
    return matter_certification_set_config(type);
}

MatterStatus matter_get_certification_config(Matter* matter, MatterCertificationConfig* config) {
    vesk_check(matter && config);
    *config = matter->cert_config;
    return MatterStatusOk;
}
