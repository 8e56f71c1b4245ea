/// Asks for more charge, and returns to the previous scene once the updater allows a session.
#pragma once

#include "applications/services/power/power.h"
#include "applications/services/updater/updater.h"
#include "applications/settings/settings_frame/screens.h"

class LowBatteryScene : public AppScene<App> {
public:
    /// `charging` is shown while USB power is present. Its texts are borrowed.
    LowBatteryScene(App& app, const StatusTexts& charging);

private:
    void on_power_event(PowerEvent event);
    void refresh();

    vesk::Record<Power> power_{"power"};
    vesk::Record<Updater> updater_{"updater"};
    const StatusTexts charging_;
    const Both<StatusView> views_ = on_both(status_view_alloc);
    vesk::Subscription power_events_ =
        vesk::subscribe<PowerEvent>(power_get_pubsub(power_.get()),
                                    deferred([this](PowerEvent event) { on_power_event(event); }));
};
