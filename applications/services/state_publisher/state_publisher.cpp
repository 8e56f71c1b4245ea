#include "applications/services/state_publisher/state_publisher_i.h"

#include "applications/services/state_publisher/state_updates.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kHeartbeatPeriodMs = 991;
constexpr uint32_t kTransportResumed = 1;

struct PublishMessage {
    StateUpdate* data; ///< Owned by the queue; null for a heartbeat.
    StreamFlag stream_flags;
};

void queue_heartbeat(StatePublisher* publisher);
void send_out(StatePublisher* publisher, StreamFlag flags, bool heartbeat);

} // namespace

struct StatePublisher {
    vesk::EventLoop event_loop;
    vesk::Queue<PublishMessage> publish_queue{16};
    vesk::LoopTimer heartbeat_timer{event_loop, VeskEventLoopTimerTypePeriodic,
                                    [this] { queue_heartbeat(this); }};
    vesk::LoopTimer rate_limit_timer{event_loop, VeskEventLoopTimerTypeOnce,
                                     [this] { send_out(this, StreamFlagAll, false); }};
    vesk::Record<Gui> gui{RECORD_GUI};
    ScreenStreamer* screen_streamer = nullptr;
    StateSources* sources = nullptr;

    vesk::Mutex transports_mutex{VeskMutexTypeRecursive};
    std::array<std::optional<Transport>, 16> transports;
};

namespace {

/// Under the transports mutex.
Transport& transport_of(StatePublisher* publisher, StatePublisherTransportHandle handle) {
    vesk_check(static_cast<size_t>(handle) < publisher->transports.size());
    vesk_check(publisher->transports[handle].has_value());
    return *publisher->transports[handle];
}

/// A transport that an earlier round had to put off takes part in any case, so that the timer is
/// always set for the earliest of them.
void send_out(StatePublisher* publisher, StreamFlag flags, bool heartbeat) {
    const vesk::Lock lock{publisher->transports_mutex};
    const uint32_t now_ms = vesk_get_tick();
    uint32_t wait_ms = kRateLimiterNoWait;
    for (std::optional<Transport>& transport : publisher->transports) {
        if (!transport) continue;
        const bool is_selected = transport->flags & flags;
        if (is_selected || transport->is_put_off) {
            const uint32_t left_ms = rate_limiter_send_if_allowed(
                &transport->limiter, now_ms, [&] { return transport->send_out(heartbeat); });
            transport->is_put_off = left_ms != kRateLimiterNoWait;
            wait_ms = std::min(wait_ms, left_ms);
        }
    }
    if (wait_ms == kRateLimiterNoWait) {
        publisher->rate_limit_timer.stop();
    } else {
        publisher->rate_limit_timer.start(wait_ms);
    }
}

void queue_heartbeat(StatePublisher* publisher) {
    if (!publisher->publish_queue.put({nullptr, StreamFlagAll}, 0)) {
        VESK_LOG_E(kStatePublisherTag, "Queue full, heartbeat dropped");
    }
}

void serve_publish_queue(StatePublisher* publisher) {
    StreamFlag flags = 0;
    bool heartbeat = false;
    while (const std::optional<PublishMessage> message = publisher->publish_queue.get(0)) {
        flags |= message->stream_flags;
        if (const SharedStateUpdate update{message->data}) {
            state_publisher_store_state_update(publisher, update, message->stream_flags);
        } else {
            heartbeat = true;
        }
    }
    send_out(publisher, flags, heartbeat);
}

/// Under the transports mutex.
void update_screen_streamer_outputs(StatePublisher* publisher) {
    for (uint8_t index = 0; index < StatePublisherTransportClassMax; ++index) {
        const auto transport_class = static_cast<StatePublisherTransportClass>(index);
        std::optional<uint32_t> interval_ms;
        for (const std::optional<Transport>& transport : publisher->transports) {
            if (!transport || transport->flags != stream_flag_of(transport_class)) continue;
            interval_ms = std::min(interval_ms.value_or(UINT32_MAX), transport->frame_interval_ms);
        }
        if (interval_ms) {
            screen_streamer_enable_output(publisher->screen_streamer, transport_class,
                                          *interval_ms);
        } else {
            screen_streamer_disable_output(publisher->screen_streamer, transport_class);
        }
    }
}

void screen_streamer_callback(StatePublisher* publisher, GuiDisplayId display,
                              const ScreenStreamerFrame& frame, StreamFlag flags) {
    state_publisher_schedule_state_update(publisher, state_update_of(display, frame), flags);
}

std::unique_ptr<StatePublisher> state_publisher_alloc() {
    auto owner = std::make_unique<StatePublisher>();
    StatePublisher* publisher = owner.get();
    publisher->event_loop.on_custom_event(
        [publisher](uint32_t) { send_out(publisher, StreamFlagAll, false); });
    publisher->screen_streamer =
        screen_streamer_alloc(GuiDisplayIdFront, publisher->gui.get(),
                              std::bind_front(screen_streamer_callback, publisher));
    publisher->sources = state_sources_alloc(publisher, publisher->screen_streamer);
    screen_streamer_start(publisher->screen_streamer);
    publisher->heartbeat_timer.start(kHeartbeatPeriodMs);
    return owner;
}

} // namespace

int32_t state_publisher_srv(void*) {
    VESK_LOG_I(kStatePublisherTag, "Service starting...");
    const auto publisher = state_publisher_alloc();
    const vesk::Subscription messages =
        publisher->event_loop.watch(publisher->publish_queue.handle(), VeskEventLoopEventIn,
                                    [&] { serve_publish_queue(publisher.get()); });
    vesk_record_create("state_publisher", publisher.get());
    publisher->event_loop.run();
    return 0;
}

StatePublisherTransportHandle state_publisher_add_transport(
    StatePublisher* publisher, StatePublisherTransportClass transport_class,
    uint32_t frame_interval_ms, RateLimiterLimit rate_limit, StatePublisherPublishCb cb) {
    vesk_check(publisher && cb && transport_class < StatePublisherTransportClassMax);
    const vesk::Lock lock{publisher->transports_mutex};
    auto& transports = publisher->transports;
    const auto slot = std::find(transports.begin(), transports.end(), std::nullopt);
    vesk_check(slot != transports.end(), "No free transport");
    // The window is over already, so the first message opens a whole one.
    const RateLimiter limiter{rate_limit, vesk_get_tick() - rate_limit.period_ms};
    *slot = Transport{stream_flag_of(transport_class), frame_interval_ms, limiter, std::move(cb)};
    update_screen_streamer_outputs(publisher);
    return slot - transports.begin();
}

void state_publisher_del_transport(StatePublisher* publisher,
                                   StatePublisherTransportHandle handle) {
    const vesk::Lock lock{publisher->transports_mutex};
    vesk_check(static_cast<size_t>(handle) < publisher->transports.size());
    publisher->transports[handle].reset();
    update_screen_streamer_outputs(publisher);
}

void state_publisher_set_rate_limit(StatePublisher* publisher, StatePublisherTransportHandle handle,
                                    RateLimiterLimit rate_limit) {
    const vesk::Lock lock{publisher->transports_mutex};
    transport_of(publisher, handle).limiter.limit = rate_limit;
}

void state_publisher_set_paused(StatePublisher* publisher, StatePublisherTransportHandle handle,
                                bool paused) {
    const vesk::Lock lock{publisher->transports_mutex};
    const bool was_paused = std::exchange(transport_of(publisher, handle).limiter.paused, paused);
    if (was_paused && !paused) publisher->event_loop.raise(kTransportResumed);
}

void state_publisher_send_complete_snapshot(StatePublisher* publisher,
                                            StatePublisherTransportHandle handle) {
    const Transport::LatestUpdates before = [&] {
        const vesk::Lock lock{publisher->transports_mutex};
        return transport_of(publisher, handle).state_updates;
    }();
    const std::vector<SharedStateUpdate> snapshot = state_publisher_collect_all(publisher->sources);
    const vesk::Lock lock{publisher->transports_mutex};
    transport_of(publisher, handle).send_snapshot(snapshot, before);
}

void state_publisher_schedule_state_update(StatePublisher* publisher, StateUpdatePtr update,
                                           StreamFlag flags) {
    StateUpdate* data = update.release();
    if (publisher->publish_queue.put({data, flags}, 0)) return;
    update.reset(data);
    VESK_LOG_E(kStatePublisherTag, "Queue full, update dropped");
}

void state_publisher_store_state_update(StatePublisher* publisher, const SharedStateUpdate& update,
                                        StreamFlag flags) {
    const vesk::Lock lock{publisher->transports_mutex};
    for (std::optional<Transport>& transport : publisher->transports) {
        if (transport && (transport->flags & flags)) transport->store(update);
    }
}
