/// The BQ25798 battery charger. The caller holds the I2C handle acquired around each sequence of
/// calls. False means that the chip did not answer; a limit out of range is fatal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vesk_hal/i2c.h"

enum Bq25798ChargerStatusChargeStat : uint8_t {
    Bq25798ChargerStatusChargeStatNot = 0,
    Bq25798ChargerStatusChargeStatTrickle = 1,
    Bq25798ChargerStatusChargeStatPre = 2,
    Bq25798ChargerStatusChargeStatFast = 3,
    Bq25798ChargerStatusChargeStatTaper = 4,
    Bq25798ChargerStatusChargeStatTopOff = 6,
    Bq25798ChargerStatusChargeStatTermination = 7,
};

enum Bq25798ChargerStatusVbusStat : uint8_t {
    Bq25798ChargerStatusVbusStatNoInput = 0,
    Bq25798ChargerStatusVbusStatSdp = 1,
    Bq25798ChargerStatusVbusStatCdp = 2,
    Bq25798ChargerStatusVbusStatDcp = 3,
    Bq25798ChargerStatusVbusStatHVDCP = 4,
    Bq25798ChargerStatusVbusStatUnknown = 5,
    Bq25798ChargerStatusVbusStatNonStandard = 6,
    Bq25798ChargerStatusVbusStatOtg = 7,
    Bq25798ChargerStatusVbusStatNotQualified = 8,
    Bq25798ChargerStatusVbusStatVbus = 11,
    Bq25798ChargerStatusVbusStatBackup = 12,
};

/// The state of the input current optimiser.
enum Bq25798ChargerStatusIco : uint8_t {
    Bq25798ChargerStatusIcoDisabled,
    Bq25798ChargerStatusIcoOptimization,
    Bq25798ChargerStatusIcoMaximum,
};

/// Registers 0x1B to 0x1F.
struct Bq25798ChargerStatus {
    std::array<uint8_t, 5> data{};

    bool vbus_present() const { return (data[0] & 1U) != 0; }
    bool vbat_present() const { return (data[2] & 1U) != 0; }
    auto charge_stat() const { return static_cast<Bq25798ChargerStatusChargeStat>(data[1] >> 5); }
    auto vbus_stat() const { return static_cast<Bq25798ChargerStatusVbusStat>(data[1] >> 1 & 15); }
    auto ico_stat() const { return static_cast<Bq25798ChargerStatusIco>(data[2] >> 6); }
};

/// Registers 0x20 and 0x21.
struct Bq25798ChargerFault {
    std::array<uint8_t, 2> data{};
};

/// The interrupt flag that says VBUS has come or gone; the only one that is not masked.
constexpr uint32_t kBq25798IrqVbusPresent = 1U << 0;

struct Bq25798AdcValues {
    uint16_t bat_v = 0;     ///< mV
    int16_t bat_i = 0;      ///< mA, positive while charging
    uint16_t usb_v = 0;     ///< mV
    uint16_t usb_i = 0;     ///< mA
    uint16_t sys_v = 0;     ///< mV
    float temp_bat_pct = 0; ///< The thermistor's voltage, in percent of the reference
    float temp_charger = 0; ///< Degrees Celsius
};

enum Bq25798PowerSwitch : uint8_t {
    Bq25798PowerIdle,
    Bq25798PowerShutdown,
    Bq25798PowerOff,   ///< Ship mode.
    Bq25798PowerReset, ///< Cuts the system's power for a moment.
};

/// True if a chip answers and is a BQ25798.
bool bq25798_init(const VeskHalI2cBusHandle* handle);
/// Returns every register to its default.
bool bq25798_reset(const VeskHalI2cBusHandle* handle);
/// Writes this board's configuration. Does every step it can, and is false if any failed.
bool bq25798_set_cfg(const VeskHalI2cBusHandle* handle);
bool bq25798_adc_enable(const VeskHalI2cBusHandle* handle, bool enable);

bool bq25798_get_charger_status(const VeskHalI2cBusHandle* handle, Bq25798ChargerStatus* status);
bool bq25798_get_charger_fault(const VeskHalI2cBusHandle* handle, Bq25798ChargerFault* fault);
/// Reads, and so clears, registers 0x22 (the low byte) to 0x25.
bool bq25798_get_charger_irq_flags(const VeskHalI2cBusHandle* handle, uint32_t* flags);
/// Two reads: when only the second fails, the currents and the USB voltage are still stored.
bool bq25798_get_adc_values(const VeskHalI2cBusHandle* handle, Bq25798AdcValues* values);

/// At most 3300 mA.
bool bq25798_set_input_current_limit(const VeskHalI2cBusHandle* handle, uint32_t milliamps);
/// At most 5000 mA.
bool bq25798_set_charge_current_limit(const VeskHalI2cBusHandle* handle, uint32_t milliamps);
/// At most 4200 mV.
bool bq25798_set_charge_voltage_limit(const VeskHalI2cBusHandle* handle, uint32_t millivolts);

bool bq25798_charge_enable(const VeskHalI2cBusHandle* handle, bool enable);
/// Also false when the chip did not answer.
bool bq25798_is_charge_enabled(const VeskHalI2cBusHandle* handle);

/// Acts at once, without the chip's 10 s delay.
void bq25798_power_switch(const VeskHalI2cBusHandle* handle, Bq25798PowerSwitch mode);

bool bq25798_read_reg_8(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t* data);
bool bq25798_read_mem(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t* data, size_t len);
bool bq25798_write_reg_8(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t value);
bool bq25798_write_reg_16(const VeskHalI2cBusHandle* handle, uint8_t reg, uint16_t value);
