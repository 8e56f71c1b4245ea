#include "applications/services/power/power.h"
#include "applications/services/storage/storage_service.h"

int32_t storage_srv(void*) {
    VeskPubSub* const power_events = power_get_pubsub(vesk::Record<Power>{"power"}.get());
    Storage* const storage = storage_app_alloc();
    // The power thread waits in this callback until every file is on the card.
    const vesk::Subscription shutdown =
        vesk::subscribe<PowerEvent>(power_events, [storage](const PowerEvent& event) {
            if (event.type == PowerEventShutdown) storage_common_shutdown(storage);
        });
    storage_serve(storage);
}
