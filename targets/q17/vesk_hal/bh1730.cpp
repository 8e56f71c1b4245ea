/*
 * Drives the light sensor over I2C and turns its two photodiode counts into lux. Initialisation
 * sets power, integration time and gain, after which readings just fetch the latest counts. The
 * conversion is a pure function of the two counts, so it can be tested without a bus. The
 * constants for the integration time must agree with the byte that initialisation writes, or each
 * lux value is scaled wrongly.
 */
#include "vesk_hal/bh1730.h"

#include <algorithm>
#include <span>

#include "lib/bytes/bytes.h"
#include "lib/vesk/vesk.h"

namespace {

// Written as it appears on the wire at the start of a write, with the direction bit included.
constexpr uint8_t kAddress = 0x52;
constexpr uint32_t kTimeoutMs = 50;

/// Marks a byte as the address of a register.
constexpr uint8_t kCommand = 0x80;

// Each count takes two registers and the pairs are adjacent, so four bytes read from 0x14 hold
// both.
enum Register : uint8_t {
    Bh1730RegControl = 0x00,
    Bh1730RegTiming = 0x01,
    Bh1730RegGain = 0x07,
    Bh1730RegData0 = 0x14,
    Bh1730RegData1 = 0x16,
};

constexpr uint8_t kControlPower = 1U << 0;
constexpr uint8_t kControlAdcEnable = 1U << 1;
constexpr uint8_t kGainTimes1 = 0;

// 256 - 0xDA = 38 cycles of 964 clocks of 2.8 us.
constexpr uint8_t kIntegrationCycles = 0xDA;
// 38 * 964 * 2.8 us = 102569.6 us. Change it together with kIntegrationCycles.
constexpr float kIntegrationMs = 102.5696F;
constexpr float kReferenceIntegrationMs = 102.6F;

/// The share of infrared tells what kind of lamp it is, and so how to weigh the two channels.
struct LightSource {
    // Exclusive upper bound of infrared / visible for this row.
    float ratio_below;
    float weight0;
    float weight1;
};

// Must stay in ascending order of ratio_below, because the search stops at the first row whose
// bound lies above the ratio.
constexpr LightSource kLightSources[] = {
    {0.26F, 1.29F, 2.733F},
    {0.55F, 0.795F, 0.859F},
    {1.09F, 0.51F, 0.345F},
    {2.13F, 0.276F, 0.13F},
};

bool write(const VeskHalI2cBusHandle* handle, Register reg, uint8_t value) {
    return vesk_hal_i2c_write_reg_8(handle, kAddress, kCommand | reg, value, kTimeoutMs);
}

bool read(const VeskHalI2cBusHandle* handle, uint8_t reg, std::span<uint8_t> bytes) {
    return vesk_hal_i2c_read_mem(handle, kAddress, kCommand | reg, bytes.data(), bytes.size(),
                                 kTimeoutMs);
}

} // namespace

// The writes are chained with &&, so the first failure ends the sequence and the remaining
// registers keep their old values.
bool bh1730_init(const VeskHalI2cBusHandle* handle) {
    const VeskHalI2cGuard bus{handle};
    return write(handle, Bh1730RegControl, kControlPower | kControlAdcEnable) &&
           write(handle, Bh1730RegTiming, kIntegrationCycles) &&
           write(handle, Bh1730RegGain, kGainTimes1);
}

// Reads the register first so that only the power bit changes: 0x03 becomes 0x02 for sleep, and
// goes back to 0x03 on waking.
bool bh1730_sleep_mode(const VeskHalI2cBusHandle* handle, bool sleep) {
    const VeskHalI2cGuard bus{handle};
    uint8_t control = 0;
    return read(handle, Bh1730RegControl, {&control, 1}) &&
           write(handle, Bh1730RegControl,
                 sleep ? control & ~kControlPower : control | kControlPower);
}

bool bh1730_read_raw_data(const VeskHalI2cBusHandle* handle, uint16_t* value, uint8_t reg) {
    vesk_check(value);
    const VeskHalI2cGuard bus{handle};
    uint8_t bytes[2];
    if (!read(handle, reg, bytes)) return false;
    *value = ByteReader{bytes}.u16();
    return true;
}

bool bh1730_read_raw_data0(const VeskHalI2cBusHandle* handle, uint16_t* value) {
    return bh1730_read_raw_data(handle, value, Bh1730RegData0);
}

bool bh1730_read_raw_data1(const VeskHalI2cBusHandle* handle, uint16_t* value) {
    return bh1730_read_raw_data(handle, value, Bh1730RegData1);
}

bool bh1730_read_lux(const VeskHalI2cBusHandle* handle, float* lux) {
    vesk_check(lux);
    const VeskHalI2cGuard bus{handle};
    // One transfer, so that both counts come from the same measurement.
    uint8_t bytes[4];
    if (!read(handle, Bh1730RegData0, bytes)) return false;
    ByteReader counts{bytes};
    const uint16_t data0 = counts.u16();
    const uint16_t data1 = counts.u16();
    *lux = bh1730_counts_to_lux(data0, data1);
    return true;
}

float bh1730_counts_to_lux(uint16_t data0, uint16_t data1) {
    // Avoids dividing by zero below; without a visible count the result is 0 whatever data1 holds.
    if (data0 == 0) return 0;
    const float visible = data0;
    const float infrared = data1;
    for (const LightSource& source : kLightSources) {
        if (infrared / visible >= source.ratio_below) continue;
        // For counts 1000 and 100 the ratio is 0.1, so the first row applies: 1290 - 273.3 =
        // 1016.7, and scaling by 102.6 / 102.5696 gives 1017.0.
        const float weighted = source.weight0 * visible - source.weight1 * infrared;
        // The last line of the table crosses zero just before its range ends.
        return std::max(0.0F, weighted * kReferenceIntegrationMs / kIntegrationMs);
    }
    // The ratio is 2.13 or more, beyond the last row, as with counts 100 and 300.
    return 0;
}
