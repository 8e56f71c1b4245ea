/// Charger, battery, USB Power Delivery, restart and power-off (record "power").
///
/// Unless noted, a call blocks until the power thread has handled it, so make none from a
/// `PowerEvent` callback: those run on that thread.
#pragma once

#include "lib/drivers/bq25798.h"
#include "lib/vesk/vesk.h"

#include <array>
#include <cstdint>

inline constexpr uint32_t kPowerChargeCurrentMax = 1500; ///< mA
inline constexpr uint32_t kPowerChargeLimitMin = 30; ///< Percent; less does not survive a restart.
inline constexpr uint32_t kPowerChargeLimitMax = 100;

enum PowerEventType : uint8_t {
    PowerEventBatteryNormalStart,
    PowerEventBatteryNormalStop,
    PowerEventBatteryLowStart,
    PowerEventBatteryLowStop,
    PowerEventBatteryCriticalStart,
    PowerEventBatteryCriticalStop,
    PowerEventBatteryNotPresent,
    PowerEventBatteryPresent,
    PowerEventChargingStateUpdate,
    PowerEventChargeAmountUpdate,
    PowerEventUsbConnectionStateUpdate,
    PowerEventShutdown, ///< Power goes, or the processor resets, when the callbacks have returned.
};

struct PowerEvent {
    PowerEventType type;
};

enum PowerBatteryState : uint8_t {
    PowerBatteryStateNormal,
    PowerBatteryStateLow,
    PowerBatteryStateCritical,
};

enum PowerRebootMode : uint8_t {
    PowerRebootHardware,  ///< The charger cuts the power to everything.
    PowerRebootNormal,    ///< Microcontroller and co-processor.
    PowerRebootNormalU5,  ///< Microcontroller.
    PowerRebootNormal917, ///< Co-processor.
    PowerRebootDfuU5,     ///< Microcontroller, into its ROM boot loader.
    PowerRebootDfu917,    ///< Co-processor, into its boot loader.
};

struct PowerInfo {
    bool is_charging = false;
    bool is_full_charged = false;
    bool charge_enabled = false;
    uint8_t charge = 0;               ///< Percent; 0 until the first reading, 1 s after start.
    int32_t current_battery = 0;      ///< mA, positive while charging.
    uint32_t current_usb = 0;         ///< mA
    float voltage_battery = 0;        ///< mV, filtered.
    float voltage_usb = 0;            ///< mV
    float temperature_charger = 0;    ///< Degrees Celsius.
    float temperature_battery = 0;    ///< Percent of bias: `power_get_temperature_battery_celsius`.
    uint32_t charge_ilim_usb = 0;     ///< Input current limit, mA.
    uint32_t charge_ilim_battery = 0; ///< Charge current limit, mA.
    uint32_t charge_level_limit = 0;  ///< Percent.
    struct {
        Bq25798ChargerStatus charger_status{};
        Bq25798ChargerFault charger_fault{};
    } debug;
};

/// One supply that a Power Delivery source offers; mV and mA.
struct PowerPdSupply {
    uint32_t voltage_min = 0;
    uint32_t voltage_max = 0;
    uint32_t current_max = 0;
    uint8_t pdo_id = 0; ///< Position in the source's list, from 1.
    bool is_fixed = false;
};

/// The last contract, with the source's offer.
struct PowerPdInfo {
    uint8_t cap_number = 0;
    uint8_t cc_line = 0;               ///< 1 or 2; 0 when nothing is attached.
    uint8_t cap_id = 0;                ///< `pdo_id` of the supply in use; 0 without a contract.
    uint32_t voltage_set = 0;          ///< mV
    uint32_t current_max = 0;          ///< mA
    uint32_t passive_mode_current = 0; ///< mA that the CC line advertises.
    std::array<PowerPdSupply, 7> cap{};
};

struct Power;

int32_t power_srv_app(void* context);

/// Pub/sub of `PowerEvent`. Does not block.
VeskPubSub* power_get_pubsub(Power* power);

/// Starts the power-off and returns true; false, and nothing happens, while USB power is present.
bool power_off(Power* power);
/// Returns only for the two modes that restart the co-processor alone.
void power_reboot(Power* power, PowerRebootMode mode);

void power_get_info(Power* power, PowerInfo* info);
bool power_is_usb_connected(Power* power);
bool power_is_battery_ready(Power* power);
PowerBatteryState power_get_battery_state(Power* power);

void power_charge_enable(Power* power, bool enable);
/// Holds the battery between `percent` - 10 and `percent`; 100 means no limit. Saved.
void power_set_charge_limit(Power* power, uint32_t percent);
void power_set_charge_current(Power* power, uint32_t current_ma);

void power_get_pd_info(Power* power, PowerPdInfo* info);
/// Asks the source for `voltage_mv`; the contract stays as it is when the source has no such offer.
void power_set_pd_mode(Power* power, uint32_t voltage_mv);

/// Queues the loading of a battery calibration file; a bad file changes nothing.
void power_load_bat_cal(Power* power, const char* path);

/// Converts `PowerInfo::temperature_battery`. Pure.
float power_get_temperature_battery_celsius(float ts_percent);
