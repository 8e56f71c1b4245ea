/// Between the publisher and its sources.
#pragma once

#include "applications/services/state_publisher/screen_streamer.h"

inline constexpr char kStatePublisherTag[] = "StPubSrv";

/// For the transports of `flags`, with a round of sending. Never blocks, so a source's callback may
/// call it; the update is dropped when the service is too far behind.
void state_publisher_schedule_state_update(StatePublisher* publisher, StateUpdatePtr update,
                                           StreamFlag flags);

/// Leaves the update with the transports of `flags` for their next round. Takes their mutex.
void state_publisher_store_state_update(StatePublisher* publisher, const SharedStateUpdate& update,
                                        StreamFlag flags);

/// The services whose state is published.
struct StateSources;

/// Waits for every one of them, and follows it for the rest of the run.
StateSources* state_sources_alloc(StatePublisher* publisher, ScreenStreamer* screen);

/// The whole state but for the updater's progress and check. Waits for one service after another.
std::vector<SharedStateUpdate> state_publisher_collect_all(StateSources* sources);
