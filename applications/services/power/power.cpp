/// The power thread and the calls into it.
#include "vesk_hal/power.h"
#include "applications/services/power/power_i.h"
#include "lib/setting_provider/settings_file.h"
#include "vesk_hal/cortex.h"
#include "vesk_hal/init.h"
#include "vesk_hal/resources.h"

namespace {

constexpr char TAG[] = "Power";

constexpr char kFactoryCalibrationPath[] = "/bkp/recovery/resources/power/factory.bat_cal";
// This period also bounds how long a change without an interrupt goes unseen, since each tick
// takes one full reading.
constexpr uint32_t kTickMs = 1000;
constexpr uint32_t kPowerCutTimeoutMs = 100;

// Built anew for each load and save, so both use the same path, key and range of 30 to 100.
SettingsFile<PowerSettings> power_v1_settings_root() {
    return {"/data/settings.json",
            1,
            {setting::integer("charge_limit", &PowerSettings::charge_limit, kPowerChargeLimitMax,
                              setting::range<int>(kPowerChargeLimitMin, kPowerChargeLimitMax))}};
}

// Runs on the power thread. The test for the storage record repeats on each tick until the record
// exists; after that the settings are loaded once and not read again.
void power_tick_callback(Power* power) {
    power_update_info(power);
    // The storage service waits for this one at start, so the settings come late.
    if (!power->settings_first_loaded && vesk_record_exists("storage")) {
        power->settings = power_v1_settings_root().load();
        power->settings_first_loaded = true;
    }
}

// Runs in interrupt context, where waiting for the I2C bus is not possible, so it only wakes the
// event loop. `power_on_interrupt` then does the bus work on the power thread.
void power_gpio_isr(void* power) {
    static_cast<Power*>(power)->event_loop.raise(1);
}

// The inner scope releases the bus before the wait. Power should be gone within that time; the
// crash keeps the promise of `[[noreturn]]` if it is not.
[[noreturn]] void cut_power() {
    {
        const VeskHalI2cGuard bus{&vesk_hal_i2c_handle_1};
        bq25798_power_switch(&vesk_hal_i2c_handle_1, Bq25798PowerReset);
    }
    vesk_delay_ms(kPowerCutTimeoutMs);
    vesk_crash("Should never happen");
}

// The two co-processor modes leave before the shutdown event, because this processor keeps
// running. `PowerRebootNormal` resets the co-processor and then falls through to the system reset,
// while `PowerRebootNormalU5` goes straight to that reset.
void power_handle_reboot(Power* power, PowerRebootMode mode) {
    if (mode == PowerRebootNormal917 || mode == PowerRebootDfu917) {
        return vesk_hal_power_reset_917(mode == PowerRebootDfu917);
    }
    power->publish(PowerEventShutdown);
    if (mode == PowerRebootHardware) cut_power();
    if (mode == PowerRebootDfuU5) {
        vesk_hal_deinit_early();
        vesk_hal_cortex_jump(VeskHalCortexJumpDFU);
    }
    if (mode == PowerRebootNormal) vesk_hal_power_reset_917(false);
    vesk_hal_cortex_system_reset();
}

// Runs `work` on the power thread and hands back its result. The caller is blocked meanwhile,
// which is why the lambdas passed here may capture locals by reference; those given to `post` may
// not.
template <class Work>
auto call(Power* power, Work&& work) {
    vesk_check(power);
    return power->calls.call(work);
}

} // namespace

Power::Power()
    : usb_pd{event_loop, [this](uint32_t voltage_mv, uint32_t current_ma) {
                 power_handle_pd_update(this, voltage_mv, current_ma);
             }} {
    event_loop.set_tick(kTickMs, [this] { power_tick_callback(this); });
    event_loop.on_custom_event([this](uint32_t) { power_on_interrupt(this); });
}

int32_t power_srv_app(void*) {
    const auto power = std::make_unique<Power>();
    // This only queues the load, which runs once the loop does. A blocking call here would make
    // the thread wait for itself.
    power_load_bat_cal(power.get(), kFactoryCalibrationPath);

    VESK_LOG_I(TAG, "Configuring interrupt source");
    vesk_hal_gpio_init_simple(&gpio_bq25798_irq, GpioModeInterruptFall);
    vesk_hal_gpio_add_int_callback(&gpio_bq25798_irq, power_gpio_isr, power.get());
    power_init_charger(power.get());

    // Published after the charger setup, so whoever opens the record finds the USB and battery
    // state already filled in.
    vesk_record_create("power", power.get());
    VESK_LOG_I(TAG, "Running event loop");
    power->event_loop.run();
    return 0;
}

VeskPubSub* power_get_pubsub(Power* power) {
    vesk_check(power);
    return power->event_pubsub.handle();
}

bool power_off(Power* power) {
    if (power_is_usb_connected(power)) return false;
    // Posted, not called: the caller gets its answer without waiting for the shutdown callbacks.
    return power->calls.post([power] { power_handle_shutdown(power); });
}

void power_reboot(Power* power, PowerRebootMode mode) {
    call(power, [&] { power_handle_reboot(power, mode); });
}

// The copy is made on the power thread, so it cannot mix fields of two readings.
void power_get_info(Power* power, PowerInfo* info) {
    vesk_check(info);
    *info = call(power, [&] { return power->info; });
}

bool power_is_usb_connected(Power* power) {
    return call(power, [&] { return power->usb_connected; });
}

bool power_is_battery_ready(Power* power) {
    return call(power, [&] { return power->battery_ready; });
}

PowerBatteryState power_get_battery_state(Power* power) {
    return call(power, [&] { return power->battery_state; });
}

void power_charge_enable(Power* power, bool enable) {
    call(power, [&] { power_set_charger_enable(power, enable); });
}

void power_set_charge_limit(Power* power, uint32_t percent) {
    vesk_check(percent <= kPowerChargeLimitMax);
    call(power, [&] {
        power->settings.charge_limit = static_cast<int>(percent);
        // Mirrored here because `info` would otherwise show the old limit until the next tick.
        power->info.charge_level_limit = percent;
        power_v1_settings_root().save(power->settings);
        // The tick checks the limit only when the percentage changes, so without this call a new
        // limit would have no effect on a battery resting at 85 percent.
        power_limit_battery_charge(power);
    });
}

void power_set_charge_current(Power* power, uint32_t current_ma) {
    vesk_check(current_ma <= kPowerChargeCurrentMax);
    call(power, [&] {
        // `charger_current_limit` is the lasting copy, from which each tick refills `info`.
        power->info.charge_ilim_battery = power->charger_current_limit = current_ma;
        const VeskHalI2cGuard bus{&vesk_hal_i2c_handle_1};
        bq25798_set_charge_current_limit(&vesk_hal_i2c_handle_1, current_ma);
    });
}

void power_get_pd_info(Power* power, PowerPdInfo* info) {
    vesk_check(info);
    *info = call(power, [&] { return power->pd_info; });
}

void power_set_pd_mode(Power* power, uint32_t voltage_mv) {
    call(power, [&] {
        if (power->battery_ready) power->usb_pd.pd_send_request(voltage_mv, 0);
    });
}

void power_load_bat_cal(Power* power, const char* path) {
    vesk_check(power && path);
    // The path is copied into the lambda, since the caller's string may be gone by the time the
    // queue reaches it.
    power->calls.post([power, path = std::string{path}] {
        if (auto cal = power_load_bat_calibration(path.c_str())) power->bat_cal = std::move(cal);
    });
}
