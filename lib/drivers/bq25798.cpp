#include "lib/drivers/bq25798.h"

#include "lib/bytes/bytes.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr char TAG[] = "bq25798";

constexpr uint8_t kAddress = 0xD6;
constexpr uint32_t kTimeoutMs = 50;
constexpr unsigned kPartNumber = 3;

/// Registers of two bytes have the high one first.
enum Register : uint8_t {
    Bq25798Reg01ChargeVoltageLimit = 0x01,
    Bq25798Reg03ChargeCurrentLimit = 0x03,
    Bq25798Reg06InputCurrentLimit = 0x06,
    Bq25798Reg09TerminationControl = 0x09,
    Bq25798Reg0FChargerControl0 = 0x0F,
    Bq25798Reg10ChargerControl1 = 0x10,
    Bq25798Reg11ChargerControl2 = 0x11,
    Bq25798Reg12ChargerControl3 = 0x12,
    Bq25798Reg14ChargerControl5 = 0x14,
    Bq25798Reg17NtcControl0 = 0x17,
    Bq25798Reg18NtcControl1 = 0x18,
    Bq25798Reg1BChargerStatus0 = 0x1B,
    Bq25798Reg20FaultStatus0 = 0x20,
    Bq25798Reg22ChargerFlag0 = 0x22,
    Bq25798Reg28ChargerMask0 = 0x28,
    Bq25798Reg29ChargerMask1 = 0x29,
    Bq25798Reg2AChargerMask2 = 0x2A,
    Bq25798Reg2BChargerMask3 = 0x2B,
    Bq25798Reg2EADCControl = 0x2E,
    Bq25798Reg31IbusAdc = 0x31, ///< Followed by IBAT and VBUS.
    Bq25798Reg3BVbatAdc = 0x3B, ///< Followed by VSYS, TS and TDIE.
    Bq25798Reg48PartInformation = 0x48,
};

// Fields, under their names in the data sheet.
constexpr uint8_t REG_RST = 1U << 6;      // termination control
constexpr uint8_t EN_CHG = 1U << 5;       // charger control 0
constexpr uint8_t WATCHDOG = 7U << 0;     // charger control 1
constexpr uint8_t WD_RST = 1U << 3;       // charger control 1
constexpr uint8_t SDRV_DLY = 1U << 0;     // charger control 2
constexpr uint8_t SDRV_CTRL = 3U << 1;    // charger control 2
constexpr uint8_t PFM_FWD_DIS = 1U << 4;  // charger control 3
constexpr uint8_t EN_EXTILIM = 1U << 1;   // charger control 5
constexpr uint8_t EN_IBAT = 1U << 5;      // charger control 5
constexpr uint8_t SFET_PRESENT = 1U << 7; // charger control 5
constexpr uint8_t ADC_EN = 1U << 7;       // ADC control

constexpr uint8_t kMaskAll = 0xFF;
constexpr uint8_t kMaskAllButVbus = kMaskAll & ~kBq25798IrqVbusPresent;
// The JEITA profile of our cell: what is allowed when cool and warm, and where those ranges lie.
constexpr uint8_t kJeitaLimits = 0x72;
constexpr uint8_t kJeitaThresholds = 0x34;

/// What any USB port may be asked for.
constexpr uint32_t kDefaultInputLimitMa = 500;

/// Writes nothing if the read fails: the other bits of the register would be lost.
bool modify(const VeskHalI2cBusHandle* handle, Register reg, uint8_t clear, uint8_t set) {
    uint8_t value = 0;
    return bq25798_read_reg_8(handle, reg, &value) &&
           bq25798_write_reg_8(handle, reg, (value & ~clear) | set);
}

/// Every limit counts in tens, of millivolts or milliamps.
bool set_limit(const VeskHalI2cBusHandle* handle, Register reg, uint32_t value, uint32_t maximum) {
    vesk_check(value <= maximum);
    return bq25798_write_reg_16(handle, reg, static_cast<uint16_t>(value / 10));
}

} // namespace

bool bq25798_read_reg_8(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t* data) {
    return bq25798_read_mem(handle, reg, data, 1);
}

bool bq25798_read_mem(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t* data, size_t len) {
    vesk_check(data);
    return vesk_hal_i2c_read_mem(handle, kAddress, reg, data, len, kTimeoutMs);
}

bool bq25798_write_reg_8(const VeskHalI2cBusHandle* handle, uint8_t reg, uint8_t value) {
    return vesk_hal_i2c_write_reg_8(handle, kAddress, reg, value, kTimeoutMs);
}

bool bq25798_write_reg_16(const VeskHalI2cBusHandle* handle, uint8_t reg, uint16_t value) {
    return vesk_hal_i2c_write_reg_16(handle, kAddress, reg, value, kTimeoutMs);
}

bool bq25798_init(const VeskHalI2cBusHandle* handle) {
    uint8_t information = 0;
    const bool answered = bq25798_read_reg_8(handle, Bq25798Reg48PartInformation, &information);
    const unsigned part_number = information >> 3 & 7U;
    VESK_LOG_I(TAG, "ret: %u pn: %u rev: %u", answered, part_number, information & 7U);
    return answered && part_number == kPartNumber;
}

bool bq25798_reset(const VeskHalI2cBusHandle* handle) {
    return bq25798_write_reg_8(handle, Bq25798Reg09TerminationControl, REG_RST);
}

bool bq25798_set_cfg(const VeskHalI2cBusHandle* handle) {
    // The watchdog would undo all of this whenever the system is off for a while.
    bool ok = modify(handle, Bq25798Reg10ChargerControl1, WATCHDOG, WD_RST);
    ok &= bq25798_write_reg_8(handle, Bq25798Reg28ChargerMask0, kMaskAllButVbus);
    for (const Register reg :
         {Bq25798Reg29ChargerMask1, Bq25798Reg2AChargerMask2, Bq25798Reg2BChargerMask3}) {
        ok &= bq25798_write_reg_8(handle, reg, kMaskAll);
    }
    ok &= bq25798_adc_enable(handle, true);
    ok &= bq25798_write_reg_8(handle, Bq25798Reg11ChargerControl2, 0);
    ok &= modify(handle, Bq25798Reg12ChargerControl3, 0, PFM_FWD_DIS);
    ok &= modify(handle, Bq25798Reg14ChargerControl5, EN_EXTILIM, EN_IBAT | SFET_PRESENT);
    ok &= bq25798_write_reg_8(handle, Bq25798Reg17NtcControl0, kJeitaLimits);
    ok &= bq25798_write_reg_8(handle, Bq25798Reg18NtcControl1, kJeitaThresholds);
    ok &= bq25798_set_input_current_limit(handle, kDefaultInputLimitMa);
    return ok;
}

bool bq25798_adc_enable(const VeskHalI2cBusHandle* handle, bool enable) {
    return bq25798_write_reg_8(handle, Bq25798Reg2EADCControl, enable ? ADC_EN : 0);
}

bool bq25798_get_charger_status(const VeskHalI2cBusHandle* handle, Bq25798ChargerStatus* status) {
    vesk_check(status);
    return bq25798_read_mem(handle, Bq25798Reg1BChargerStatus0, status->data.data(),
                            status->data.size());
}

bool bq25798_get_charger_fault(const VeskHalI2cBusHandle* handle, Bq25798ChargerFault* fault) {
    vesk_check(fault);
    return bq25798_read_mem(handle, Bq25798Reg20FaultStatus0, fault->data.data(),
                            fault->data.size());
}

bool bq25798_get_charger_irq_flags(const VeskHalI2cBusHandle* handle, uint32_t* flags) {
    vesk_check(flags);
    uint8_t bytes[4] = {};
    const bool answered = bq25798_read_mem(handle, Bq25798Reg22ChargerFlag0, bytes, sizeof bytes);
    *flags = ByteReader{bytes}.u32();
    return answered;
}

bool bq25798_get_adc_values(const VeskHalI2cBusHandle* handle, Bq25798AdcValues* values) {
    constexpr float kTsPercentPerBit = 0.0976563F;
    constexpr float kDegreesPerBit = 0.5F;
    vesk_check(values);

    uint8_t input_bytes[6];
    if (!bq25798_read_mem(handle, Bq25798Reg31IbusAdc, input_bytes, sizeof input_bytes)) {
        return false;
    }
    ByteReader input{input_bytes};
    values->usb_i = input.u16_be();
    values->bat_i = static_cast<int16_t>(input.u16_be());
    values->usb_v = input.u16_be();

    uint8_t system_bytes[8];
    if (!bq25798_read_mem(handle, Bq25798Reg3BVbatAdc, system_bytes, sizeof system_bytes)) {
        return false;
    }
    ByteReader system{system_bytes};
    values->bat_v = system.u16_be();
    values->sys_v = system.u16_be();
    values->temp_bat_pct = system.u16_be() * kTsPercentPerBit;
    values->temp_charger = static_cast<int16_t>(system.u16_be()) * kDegreesPerBit;
    return true;
}

bool bq25798_set_input_current_limit(const VeskHalI2cBusHandle* handle, uint32_t milliamps) {
    return set_limit(handle, Bq25798Reg06InputCurrentLimit, milliamps, 3300);
}

bool bq25798_set_charge_current_limit(const VeskHalI2cBusHandle* handle, uint32_t milliamps) {
    return set_limit(handle, Bq25798Reg03ChargeCurrentLimit, milliamps, 5000);
}

bool bq25798_set_charge_voltage_limit(const VeskHalI2cBusHandle* handle, uint32_t millivolts) {
    return set_limit(handle, Bq25798Reg01ChargeVoltageLimit, millivolts, 4200);
}

bool bq25798_charge_enable(const VeskHalI2cBusHandle* handle, bool enable) {
    return modify(handle, Bq25798Reg0FChargerControl0, EN_CHG, enable ? EN_CHG : 0);
}

bool bq25798_is_charge_enabled(const VeskHalI2cBusHandle* handle) {
    uint8_t control = 0;
    return bq25798_read_reg_8(handle, Bq25798Reg0FChargerControl0, &control) && (control & EN_CHG);
}

void bq25798_power_switch(const VeskHalI2cBusHandle* handle, Bq25798PowerSwitch mode) {
    vesk_check(mode <= Bq25798PowerReset);
    // Switching off must go ahead even if the read fails, and 0 is what we configured.
    uint8_t control = 0;
    bq25798_read_reg_8(handle, Bq25798Reg11ChargerControl2, &control);
    bq25798_write_reg_8(handle, Bq25798Reg11ChargerControl2,
                        static_cast<uint8_t>((control & ~SDRV_CTRL) | mode << 1 | SDRV_DLY));
}
