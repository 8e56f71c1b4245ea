/*
 * Checks the light sensor driver at two levels: the lux formula with plain numbers, and the driver
 * against a simulated chip whose I2C traffic is recorded as text. In that text S and P frame a
 * transfer and the bytes between them are hexadecimal.
 */
#include "vesk_hal/bh1730.h"

#include "sim/chips/bh1730.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/light_sensor.h"

namespace {

using Lines = std::vector<std::string>;

const VeskHalI2cBusHandle* const kBus = &vesk_hal_i2c_handle_1;

// Ratios of exactly 0.26, 0.55 and 1.09 must fall into the following row, since the bounds are
// exclusive. 1000 and 2129 weigh in just below zero and are clamped, while 100 and 300 run off the
// table.
TEST(Bh1730, WeighsTheCountsByTheKindOfLight) {
    const struct {
        uint16_t data0;
        uint16_t data1;
        double lux;
    } cases[] = {{0, 0, 0},           {1000, 100, 1017.0}, {1000, 260, 571.8}, {1000, 550, 320.3},
                 {1000, 1090, 134.3}, {1000, 2129, 0},     {100, 300, 0}};
    for (const auto& each : cases) {
        EXPECT_NEAR(bh1730_counts_to_lux(each.data0, each.data1), each.lux, 0.1) << each.data1;
    }
}

FIRMWARE_TEST(Bh1730, MeasuresUnlessItIsAsleep) {
    const test::I2cProbe wire;
    ASSERT_TRUE(vesk_hal_light_sensor_init(kBus));
    // Control, timing and gain in that order, each register number combined with 0x80.
    EXPECT_EQ(wire.take(), (Lines{"S 52 80 03 P", "S 52 81 DA P", "S 52 87 00 P"}));

    const auto lux_under = [](const std::string& lamp) {
        test::set("lux=" + lamp);
        float lux = -1;
        EXPECT_TRUE(vesk_hal_light_sensor_read_lux(kBus, &lux));
        return lux;
    };
    // 1017 lux is what counts of 1000 and 100 yield in the table above, which fits the infrared
    // count of 100 expected next.
    EXPECT_NEAR(lux_under("1017"), 1017, 0.1);
    uint16_t count = 0;
    EXPECT_TRUE(
        vesk_hal_light_sensor_read_raw(kBus, VeskHalLightSensorLightWavelength840nm, &count));
    EXPECT_EQ(count, 100);

    ASSERT_TRUE(vesk_hal_light_sensor_sleep(kBus, true));
    EXPECT_EQ(wire.take().back(), "S 52 80 02 P");
    // Asleep, the sensor keeps its last counts, so the new lamp goes unnoticed.
    EXPECT_NEAR(lux_under("50"), 1017, 0.1);
    ASSERT_TRUE(vesk_hal_light_sensor_sleep(kBus, false));
    // The counts are whole numbers, and in the first row one visible count weighs 1.29 lux, so dim
    // light needs a wider tolerance.
    EXPECT_NEAR(lux_under("50"), 50, 1);
}

FIRMWARE_TEST(Bh1730, AnAbsentSensorIsAskedOnceAndLeavesTheOutputAlone) {
    const test::I2cProbe wire;
    sim::i2c_faults(sim::light_sensor::kAddress).absent = true;
    float lux = 7;
    EXPECT_FALSE(bh1730_init(kBus));
    EXPECT_FALSE(bh1730_sleep_mode(kBus, true));
    EXPECT_FALSE(bh1730_read_lux(kBus, &lux));
    EXPECT_EQ(lux, 7);
    // One unanswered transfer for each of the three calls: init gives up after its first write,
    // and sleep after the read that precedes its write.
    EXPECT_EQ(wire.take(), Lines(3, "S 52 N P"));
}

} // namespace
