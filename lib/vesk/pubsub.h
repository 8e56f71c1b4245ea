/// A hub whose subscribers are called at once, newest first, in the publisher's thread and under
/// the hub's mutex. A callback must not use the same hub, and the message is valid only during it.
#pragma once

#include "lib/vesk/base.h"

struct VeskPubSub;
struct VeskPubSubSubscription;

using VeskPubSubCallback = void (*)(const void* message, void* context);

/// Hubs live for the rest of the run.
VeskPubSub* vesk_pubsub_alloc();
VeskPubSubSubscription* vesk_pubsub_subscribe(VeskPubSub* pubsub, VeskPubSubCallback callback,
                                              void* context);
void vesk_pubsub_unsubscribe(VeskPubSub* pubsub, VeskPubSubSubscription* subscription);
void vesk_pubsub_publish(VeskPubSub* pubsub, const void* message);

namespace vesk {

/// Calls `handler(const Event&)` for each publication.
template <class Event, class Handler>
Subscription subscribe(VeskPubSub* pubsub, Handler handler) {
    struct Link : Subscription::Link {
        Link(VeskPubSub* hub, Handler action) : hub{hub}, action{std::move(action)} {}
        ~Link() override { vesk_pubsub_unsubscribe(hub, subscription); }

        static void deliver(const void* message, void* self) {
            static_cast<Link*>(self)->action(*static_cast<const Event*>(message));
        }

        VeskPubSub* hub;
        Handler action;
        VeskPubSubSubscription* subscription = vesk_pubsub_subscribe(hub, deliver, this);
    };
    return Subscription{std::make_unique<Link>(pubsub, std::move(handler))};
}

/// The publisher's side of a hub.
template <class Event>
class PubSub : Pinned {
public:
    void publish(const Event& event) const { vesk_pubsub_publish(pubsub_, &event); }
    VeskPubSub* handle() const { return pubsub_; }

private:
    VeskPubSub* pubsub_ = vesk_pubsub_alloc();
};

} // namespace vesk
