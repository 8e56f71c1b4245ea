#include "applications/settings/settings_frame/low_battery_scene.h"

namespace {

constexpr StatusIcon kChargingIcon{
    "/ext/apps_assets/shared/images/charging_battery_front_8x8.image", kErrorIcon.back};
constexpr StatusIcon kUnpluggedIcon{"/ext/apps_assets/shared/images/low_battery_front_8x8.image",
                                    kErrorIcon.back};
constexpr StatusTexts kUnplugged{"Charge device up\nto 40% to update", "Charge your KELMO Strip",
                                 "40% needed to start update"};

} // namespace

LowBatteryScene::LowBatteryScene(App& app, const StatusTexts& charging)
    : AppScene{app}, charging_{charging} {
    refresh();
}

void LowBatteryScene::on_power_event(PowerEvent event) {
    if (event.type == PowerEventUsbConnectionStateUpdate) {
        refresh();
    } else if (event.type == PowerEventChargeAmountUpdate &&
               updater_get_allowance_status(updater_.get()) != UpdaterStatusBatteryLow) {
        app.previous_scene();
    }
}

void LowBatteryScene::refresh() {
    if (power_is_usb_connected(power_.get())) {
        update_status(views_, kChargingIcon, charging_);
    } else {
        update_status(views_, kUnpluggedIcon, kUnplugged);
    }
}
