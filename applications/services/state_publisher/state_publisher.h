/// Streams the device's state as `KLP_State_State` protocol-buffer messages (record
/// "state_publisher"; the schema is in proto/).
///
/// A transport gets whatever has changed, as often as its rate limit allows, and a heartbeat about
/// once a second. Of each kind of state only the latest value waits for it; key events queue up.
///
/// Any thread. The functions wait for the transports mutex, under which the callbacks run.
#pragma once

#include "applications/services/state_publisher/rate_limiter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using ByteArray = std::vector<uint8_t>;
using SharedByteArray = std::shared_ptr<const ByteArray>;

enum StatePublisherTransportClass : uint8_t {
    StatePublisherTransportClassWebSocket,
    StatePublisherTransportClassBLE,
    StatePublisherTransportClassMQTT,
    StatePublisherTransportClassMax,
};

using StatePublisherTransportHandle = int;
inline constexpr StatePublisherTransportHandle kStatePublisherNoTransport = -1;

/// Gets one encoded message, and may keep the pointer. Runs on the service's thread, or on the one
/// that asked for a snapshot, and holds up every transport while it does. It may pause its
/// transport or change its limit.
using StatePublisherPublishCb = std::function<void(const SharedByteArray& buffer)>;

struct StatePublisher;

int32_t state_publisher_srv(void* context);

/// The transport gets the front display's picture at most every `frame_interval_ms`, or as often
/// as another one of its class does. A seventeenth transport is a fatal check.
StatePublisherTransportHandle state_publisher_add_transport(
    StatePublisher* publisher, StatePublisherTransportClass transport_class,
    uint32_t frame_interval_ms, RateLimiterLimit rate_limit, StatePublisherPublishCb cb);

/// Once this returns, the callback is not running and will not run again.
void state_publisher_del_transport(StatePublisher* publisher, StatePublisherTransportHandle handle);

void state_publisher_set_rate_limit(StatePublisher* publisher, StatePublisherTransportHandle handle,
                                    RateLimiterLimit rate_limit);

/// A paused transport gets nothing, not even heartbeats; on resuming it gets what has waited.
void state_publisher_set_paused(StatePublisher* publisher, StatePublisherTransportHandle handle,
                                bool paused);

/// Asks every service for its state and sends it all in one message, whatever the rate limit.
/// Not from a transport's callback.
void state_publisher_send_complete_snapshot(StatePublisher* publisher,
                                            StatePublisherTransportHandle handle);
