/// The power service's insides. All of it belongs to the thread "PowerSrv".
#pragma once

#include <optional>

#include "applications/services/power/battery_model.h"
#include "applications/services/power/power.h"
#include "applications/services/power/power_usb_pd.h"

struct PowerSettingsV1 {
    int charge_limit = kPowerChargeLimitMax;
};
using PowerSettings = PowerSettingsV1;

struct Power {
    Power();

    void publish(PowerEventType type) const { event_pubsub.publish({type}); }

    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 4};
    vesk::PubSub<PowerEvent> event_pubsub;
    PowerUsbPd usb_pd;

    PowerInfo info;
    PowerPdInfo pd_info;
    bool charger_alive = false;
    bool battery_ready = false;
    bool usb_connected = false;
    PowerBatteryState battery_state = PowerBatteryStateNormal;

    /// From a file; the built-in one serves while there is none.
    std::unique_ptr<PowerBatCalibration> bat_cal;
    std::optional<float> charge_last; ///< Percent, filtered.

    uint32_t input_current_limit = 500;
    uint32_t charger_current_limit = kPowerChargeCurrentMax;
    bool charger_enabled = true;
    /// The charge limit switched charging off, and not the operator.
    bool held_by_limit = false;

    PowerSettings settings;
    bool settings_first_loaded = false;
    /// Ship mode is due as soon as the cable is pulled.
    bool shipping_mode_wait = false;
};

/// Sets the charger up and takes a first look at cable and battery.
void power_init_charger(Power* power);
/// Once a second.
void power_update_info(Power* power);
/// After a falling edge of the charger's interrupt line.
void power_on_interrupt(Power* power);
void power_handle_pd_update(Power* power, uint32_t voltage_mv, uint32_t current_ma);

void power_set_charger_enable(Power* power, bool enable);
void power_limit_battery_charge(Power* power);
void power_handle_shutdown(Power* power);
