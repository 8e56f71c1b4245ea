/// Reads the charger and acts on what it says. Events go out only after the bus has been released,
/// since the light sensor shares it.
#include <cinttypes>
#include <cmath>

#include "applications/services/power/battery_rules.h"
#include "applications/services/power/power_i.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char TAG[] = "Power";

constexpr const VeskHalI2cBusHandle* kBus = &vesk_hal_i2c_handle_1;
constexpr uint32_t kChargeVoltageMv = 4200;
// Requested by `power_handle_pd_update` when the contract is still at the default voltage.
constexpr uint32_t kPreferredUsbVoltageMv = 9000;

struct BatteryStateInfo {
    const char* name;
    PowerEventType start;
    PowerEventType stop;
};

// Indexed by `PowerBatteryState`, so the rows must keep the order of that enumeration.
constexpr BatteryStateInfo kBatteryStates[] = {
    {"Normal", PowerEventBatteryNormalStart, PowerEventBatteryNormalStop},
    {"Low", PowerEventBatteryLowStart, PowerEventBatteryLowStop},
    {"Critical", PowerEventBatteryCriticalStart, PowerEventBatteryCriticalStop},
};

// clang-format off
/// By bit; a row for each of the four registers.
constexpr const char* kInterruptFlagNames[32] = {
    "Vbus present", "AC1 present", "AC2 present", "Power good", "Poor source", "Watchdog",
        "Vindpm Votg", "Iindpm Iotg",
    "BC1.2 done", "Vbat present", "Thermal regulation", nullptr, "Vbus status", nullptr,
        "ICO status", "Charge status",
    "Top off timer", "Pre charge timer", "Trickle charge timer", "Fast charge timer",
        "Vsys min regulation", "ADC done", "DP DM done", nullptr,
    "Thermal shutdown", "Thermal warm", "Thermal cool", "Thermal cold", "Vbat OTG low",
};
// clang-format on

struct Reading {
    Bq25798ChargerStatus status;
    Bq25798ChargerFault fault;
    Bq25798AdcValues adc;
    bool charge_enabled = false;
};

// Takes the whole sample under one hold of the bus. If one of the three reads fails the result is
// empty, so a partial sample never reaches `store_reading`.
std::optional<Reading> read_charger() {
    const VeskHalI2cGuard bus{kBus};
    Reading reading;
    if (!bq25798_get_charger_status(kBus, &reading.status) ||
        !bq25798_get_charger_fault(kBus, &reading.fault) ||
        !bq25798_get_adc_values(kBus, &reading.adc)) {
        return std::nullopt;
    }
    reading.charge_enabled = bq25798_is_charge_enabled(kBus);
    return reading;
}

// Relies on the order of the enumerators from trickle to taper; top-off lies outside that run and
// is tested by itself. Termination does not count, so a full battery is reported as not charging.
bool is_charging(Bq25798ChargerStatusChargeStat state) {
    return (state >= Bq25798ChargerStatusChargeStatTrickle &&
            state <= Bq25798ChargerStatusChargeStatTaper) ||
           state == Bq25798ChargerStatusChargeStatTopOff;
}

/// A negotiation may interrupt VBUS, so the battery must be able to carry the device.
bool can_negotiate(Bq25798ChargerStatusChargeStat state) {
    // The stages before fast charge are left out, as the battery is still too low then.
    // Termination needs its own test because `is_charging` rejects it.
    return state == Bq25798ChargerStatusChargeStatTermination ||
           (is_charging(state) && state >= Bq25798ChargerStatusChargeStatFast);
}

// Publishes even if nothing changed, so the tick compares before calling. The text differs between
// start-up and a battery that appears later.
void set_battery_ready(Power* power, bool is_ready, const char* ready_text) {
    power->battery_ready = is_ready;
    power->publish(is_ready ? PowerEventBatteryPresent : PowerEventBatteryNotPresent);
    VESK_LOG_I(TAG, "%s", is_ready ? ready_text : "Battery is not present");
}

void set_usb_connected(Power* power, bool is_connected) {
    // Both the interrupt and the tick report the cable. Storing the new state while comparing it
    // with the old lets only the first of them publish the change.
    if (std::exchange(power->usb_connected, is_connected) != is_connected) {
        power->publish(PowerEventUsbConnectionStateUpdate);
    }
}

// Called at start and after each successful reading. An interrupt for a pulled cable only updates
// `usb_connected`, so the shutdown follows at the next tick.
void ship_if_due(Power* power) {
    if (!power->shipping_mode_wait || power->usb_connected) return;
    VESK_LOG_I(TAG, "Entering shipping mode...");
    power_handle_shutdown(power);
}

void store_reading(Power* power, const Reading& reading) {
    const Bq25798AdcValues& adc = reading.adc;
    // The crude curve serves until a calibration file has been loaded, and stays in use if none
    // could be.
    const PowerBatCalibration* cal =
        power->bat_cal ? power->bat_cal.get() : power_get_crude_calibration();
    // The filter is fed its own previous result, which is kept unrounded. Only `info.charge` is
    // rounded: 79.6 is shown as 80, but 79.6 enters the next step.
    power->charge_last = power_filter_charge(
        power->charge_last, power_get_battery_charge(cal, adc.bat_v, adc.bat_i), adc.bat_i);
    power->charger_enabled = reading.charge_enabled;

    // The right-hand side is built completely before the assignment, so the voltage filter still
    // sees the previous `voltage_battery`. The limits come from the fields of `Power`, not from
    // the chip.
    power->info = {
        .is_charging = is_charging(reading.status.charge_stat()),
        .is_full_charged =
            reading.status.charge_stat() == Bq25798ChargerStatusChargeStatTermination,
        .charge_enabled = reading.charge_enabled,
        .charge = static_cast<uint8_t>(std::lround(*power->charge_last)),
        .current_battery = adc.bat_i,
        .current_usb = adc.usb_i,
        .voltage_battery = power_filter_voltage(power->info.voltage_battery, adc.bat_v),
        .voltage_usb = static_cast<float>(adc.usb_v),
        .temperature_charger = adc.temp_charger,
        .temperature_battery = adc.temp_bat_pct,
        .charge_ilim_usb = power->input_current_limit,
        .charge_ilim_battery = power->charger_current_limit,
        .charge_level_limit = static_cast<uint32_t>(power->settings.charge_limit),
        .debug = {reading.status, reading.fault},
    };
}

// Subscribers see the old state end before the new one starts: going from normal to low publishes
// `PowerEventBatteryNormalStop`, then `PowerEventBatteryLowStart`. `left` refers to the constant
// table, so changing `battery_state` in between does not affect it.
void power_battery_state_transition(Power* power, PowerBatteryState next) {
    const BatteryStateInfo& left = kBatteryStates[power->battery_state];
    VESK_LOG_D(TAG, "Battery state transition: %s -> %s", left.name, kBatteryStates[next].name);
    power->publish(left.stop);
    power->battery_state = next;
    power->publish(kBatteryStates[next].start);
}

void power_process_battery_state(Power* power) {
    const PowerBatteryState next =
        power_next_battery_state(power->battery_state, power->info.charge, power->info.is_charging);
    if (next != power->battery_state) power_battery_state_transition(power, next);
}

void power_print_interrupt_flags(uint32_t flags) {
    VESK_LOG_D(TAG, "Charger Interrupt flags: %08" PRIX32, flags);
    // Walks from the lowest bit up, one name per bit; a null name still uses up its bit. Flags of
    // 0x201 have bits 0 and 9 set and print "Vbus present" and "Vbat present".
    for (const char* name : kInterruptFlagNames) {
        if (flags & 1 && name) VESK_LOG_D(TAG, "\t%s", name);
        flags >>= 1;
    }
}

/// Whether VBUS is present, if that is what the interrupt was about.
std::optional<bool> acknowledge_interrupt(uint32_t input_current_limit) {
    const VeskHalI2cGuard bus{kBus};
    std::optional<bool> vbus_present;
    uint32_t flags = 0;
    Bq25798ChargerStatus status;
    if (bq25798_get_charger_irq_flags(kBus, &flags) && bq25798_get_charger_status(kBus, &status)) {
        power_print_interrupt_flags(flags);
        // The flag says only that VBUS changed; the status tells which way. For other interrupts,
        // or after a failed read, the result stays empty and the caller leaves the USB state
        // alone.
        if (flags & kBq25798IrqVbusPresent) vbus_present = status.vbus_present();
    }
    // A change of supply makes the chip forget both of these.
    if (vbus_present == true) bq25798_set_input_current_limit(kBus, input_current_limit);
    // Done whatever the interrupt was about, even if the registers could not be read, since the
    // ticks depend on the converter running.
    bq25798_adc_enable(kBus, true);
    return vbus_present;
}

Bq25798ChargerStatus configure_charger(Power* power) {
    const VeskHalI2cGuard bus{kBus};
    power->charger_alive = bq25798_init(kBus);
    if (power->charger_alive) {
        VESK_LOG_I(TAG, "Charger is ready");
        // The reset must come first, because it would undo the configuration and the limits
        // written after it.
        bq25798_reset(kBus);
        bq25798_set_cfg(kBus);
    } else {
        VESK_LOG_E(TAG, "Charger is absent");
    }
    Bq25798ChargerStatus status;
    // After a failed read the caller gets a default status, not whatever the read left behind.
    if (!bq25798_get_charger_status(kBus, &status)) status = {};
    bq25798_set_charge_current_limit(kBus, power->charger_current_limit);
    bq25798_set_charge_voltage_limit(kBus, kChargeVoltageMv);
    return status;
}

void log_contract(const PowerPdInfo& pd) {
    VESK_LOG_I(TAG, "USB PD Mode: %.3fV %.3fA", pd.voltage_set / 1000.0, pd.current_max / 1000.0);
    VESK_LOG_I(TAG, "PD Capabilities: %u (default %.3fA)", pd.cap_number,
               pd.passive_mode_current / 1000.0);
    // `cap_number` must not exceed the seven entries of `cap`; the entries after it hold no offer.
    for (const PowerPdSupply& cap : std::span{pd.cap}.first(pd.cap_number)) {
        const double volts = cap.voltage_max / 1000.0, amperes = cap.current_max / 1000.0;
        if (cap.is_fixed) {
            VESK_LOG_I(TAG, "[%u] fixed %.3fV %.3fA", cap.pdo_id, volts, amperes);
        } else {
            VESK_LOG_I(TAG, "[%u] PPS %.3f-%.3fV %.3fA", cap.pdo_id, cap.voltage_min / 1000.0,
                       volts, amperes);
        }
    }
}

} // namespace

void power_init_charger(Power* power) {
    VESK_LOG_I(TAG, "Initializing charger");
    const Bq25798ChargerStatus status = configure_charger(power);
    // Assigned directly, so the state found at start counts as the initial one and raises no USB
    // event.
    power->usb_connected = status.vbus_present();
    set_battery_ready(power, status.vbat_present(), "Battery is present");

    if (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagRebootIntoShippingMode)) {
        // Cleared before `ship_if_due`, which may switch off at once. A flag left set would send
        // the device into shipping mode again at the next start.
        vesk_hal_nvm_reset_flag(VeskHalNvmFlagRebootIntoShippingMode);
        power->shipping_mode_wait = true;
        if (power->usb_connected) {
            VESK_LOG_I(TAG, "Awaiting for USB to be disconnected to enter shipping mode...");
        }
        ship_if_due(power);
    }
}

// One pass of the tick: read, store, then publish what differs from before. A failed reading ends
// the pass early and leaves the last values and states in place.
void power_update_info(Power* power) {
    const std::optional<Reading> reading = read_charger();
    // Logs only on the step from answering to silent, so a charger that stays silent does not fill
    // the log every second.
    if (std::exchange(power->charger_alive, reading.has_value()) && !reading) {
        VESK_LOG_E(TAG, "Charger does not answer");
    }
    if (!reading) return;

    // Copied because `store_reading` overwrites `info`, and the comparisons below need the old
    // values.
    const PowerInfo before = power->info;
    store_reading(power, *reading);

    set_usb_connected(power, reading->status.vbus_present());
    ship_if_due(power);
    if (reading->status.vbat_present() != power->battery_ready) {
        set_battery_ready(power, !power->battery_ready, "Battery is ready");
    }
    if (power->info.is_charging != before.is_charging) {
        power->publish(PowerEventChargingStateUpdate);
    }
    // The limit is checked once per whole percent of change, not on every tick. A change of the
    // limit itself is handled by `power_set_charge_limit`.
    if (power->info.charge != before.charge) {
        power->publish(PowerEventChargeAmountUpdate);
        power_limit_battery_charge(power);
    }
    // Tried again on each tick until the charge stage allows it; once started, negotiation is not
    // started again from here.
    if (!power->usb_pd.started() && can_negotiate(reading->status.charge_stat())) {
        VESK_LOG_I(TAG, "Initializing USB PD");
        power->usb_pd.power_usb_pd_start();
    }
    power_process_battery_state(power);
}

// Handles only the cable, so that its change is published without waiting for a tick; everything
// else is left to `power_update_info`. The bus is free again before the event goes out.
void power_on_interrupt(Power* power) {
    if (const auto vbus_present = acknowledge_interrupt(power->input_current_limit)) {
        set_usb_connected(power, *vbus_present);
    }
}

// Called back by `usb_pd` with the voltage and current now in force. The contract is recorded
// first, then a better one may be requested, and last the charger is told how much it may draw.
void power_handle_pd_update(Power* power, uint32_t voltage_mv, uint32_t current_ma) {
    const PowerUsbPdCapability& caps = power->usb_pd.power_usb_pd_get_capabilities();
    power->pd_info = {.cap_number = caps.cap_number,
                      .cc_line = caps.cc_line,
                      .cap_id = caps.cap_id_current,
                      .voltage_set = voltage_mv,
                      .current_max = current_ma,
                      .passive_mode_current = caps.passive_mode_current,
                      .cap = caps.cap};
    log_contract(power->pd_info);

    // With a single offer there is nothing better to ask for. A contract at another voltage does
    // not pass this test, so a successful request is not repeated.
    if (voltage_mv == PowerUsbPd::kDefaultVoltage && caps.cap_number > 1) {
        power->usb_pd.pd_send_request(kPreferredUsbVoltageMv, 0);
    }
    // Kept so that `acknowledge_interrupt` can write the limit again after the supply has changed.
    power->input_current_limit = current_ma;
    const VeskHalI2cGuard bus{kBus};
    bq25798_set_input_current_limit(kBus, current_ma);
}

void power_set_charger_enable(Power* power, bool enable) {
    VESK_LOG_D(TAG, "Charger enable: %s", enable ? "true" : "false");
    power->info.charge_enabled = power->charger_enabled = enable;
    // A direct command ends a hold by the charge limit. `power_limit_battery_charge` therefore
    // sets the flag again after calling this.
    power->held_by_limit = false;
    const VeskHalI2cGuard bus{kBus};
    bq25798_charge_enable(kBus, enable);
}

void power_limit_battery_charge(Power* power) {
    const int limit = power->settings.charge_limit;
    // An empty verdict means leave things as they are, as inside the 10 percent band: with a limit
    // of 80, a battery at 75 goes on charging or resting as before.
    if (const std::optional<bool> enable = power_charge_limit_verdict(power->info.charge, limit)) {
        VESK_LOG_D(TAG, "%s", *enable ? "Discharge limit exceeded" : "Charge limit exceeded");
        // Must be worked out before the next call, which overwrites both fields. Charging that was
        // already off for another reason is not counted as held, while an existing hold survives
        // repeated verdicts to stop.
        const bool is_holding = !*enable && (power->charger_enabled || power->held_by_limit);
        power_set_charger_enable(power, *enable);
        power->held_by_limit = is_holding;
    } else if (limit == kPowerChargeLimitMax && power->held_by_limit) {
        // Lifting the limit to 100 resumes charging only if the limit had stopped it; charging
        // switched off by command stays off.
        power_set_charger_enable(power, true);
    }
}

void power_handle_shutdown(Power* power) {
    // Published before the bus is taken, so that callbacks can still use the bus while they finish
    // their work.
    power->publish(PowerEventShutdown);
    const VeskHalI2cGuard bus{kBus};
    bq25798_power_switch(kBus, Bq25798PowerOff);
}
