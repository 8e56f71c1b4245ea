#include <forward_list>

#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskPubSubSubscription {
    VeskPubSubCallback callback;
    void* callback_context;
};

struct VeskPubSub {
    /// Newest first.
    std::forward_list<VeskPubSubSubscription> items;
    vesk::Mutex mutex;
};

VeskPubSub* vesk_pubsub_alloc() {
    return new VeskPubSub;
}

VeskPubSubSubscription* vesk_pubsub_subscribe(VeskPubSub* pubsub, VeskPubSubCallback callback,
                                              void* context) {
    vesk_check(callback);
    const vesk::Lock lock{checked(pubsub).mutex};
    pubsub->items.push_front({callback, context});
    return &pubsub->items.front();
}

void vesk_pubsub_unsubscribe(VeskPubSub* pubsub, VeskPubSubSubscription* subscription) {
    const vesk::Lock lock{checked(pubsub).mutex};
    vesk_check(pubsub->items.remove_if([=](const auto& item) { return &item == subscription; }));
}

void vesk_pubsub_publish(VeskPubSub* pubsub, const void* message) {
    const vesk::Lock lock{checked(pubsub).mutex};
    for (const auto& item : pubsub->items) item.callback(message, item.callback_context);
}
