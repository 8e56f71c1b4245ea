#include "lib/drivers/bq25798.h"

#include "sim/chips/bq25798.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/resources.h"

namespace {

using Lines = std::vector<std::string>;

const VeskHalI2cBusHandle* const kBus = &vesk_hal_i2c_handle_1;

sim::I2cFaults& faults() {
    return sim::i2c_faults(sim::charger::kAddress);
}

/// Leaves out the two transactions of each read.
Lines writes(Lines lines) {
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("S D7") || line.size() == sizeof "S D6 10 P" - 1;
    });
    return lines;
}

FIRMWARE_TEST(Bq25798, WritesItsConfigurationOverTheChipsDefaults) {
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    ASSERT_TRUE(bq25798_init(kBus));
    EXPECT_EQ(wire.take(), (Lines{"S D6 48 P", "S D7 19 P"}));

    EXPECT_TRUE(bq25798_reset(kBus));
    EXPECT_TRUE(bq25798_set_cfg(kBus));
    EXPECT_TRUE(bq25798_set_charge_current_limit(kBus, 1505));
    EXPECT_TRUE(bq25798_set_charge_voltage_limit(kBus, 4200));
    EXPECT_TRUE(bq25798_set_input_current_limit(kBus, 3300));
    EXPECT_TRUE(bq25798_charge_enable(kBus, false));
    EXPECT_FALSE(bq25798_is_charge_enabled(kBus));
    EXPECT_EQ(writes(wire.take()),
              (Lines{"S D6 09 40 P", "S D6 10 88 P", "S D6 28 FE P", "S D6 29 FF P", "S D6 2A FF P",
                     "S D6 2B FF P", "S D6 2E 80 P", "S D6 11 00 P", "S D6 12 10 P", "S D6 14 B4 P",
                     "S D6 17 72 P", "S D6 18 34 P", "S D6 06 00 32 P", "S D6 03 00 96 P",
                     "S D6 01 01 A4 P", "S D6 06 01 4A P", "S D6 0F 82 P"}));

    bq25798_write_reg_8(kBus, 0x11, 0xF8);
    bq25798_power_switch(kBus, Bq25798PowerOff);
    EXPECT_EQ(wire.take().back(), "S D6 11 FD P");
}

FIRMWARE_TEST(Bq25798, AFailedReadOverwritesNothingButStillSwitchesOff) {
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    faults().deaf_read = true;

    EXPECT_FALSE(bq25798_init(kBus));
    EXPECT_FALSE(bq25798_charge_enable(kBus, true));
    EXPECT_FALSE(bq25798_is_charge_enabled(kBus));
    EXPECT_EQ(writes(wire.take()), Lines{});

    EXPECT_FALSE(bq25798_set_cfg(kBus));
    bq25798_power_switch(kBus, Bq25798PowerOff);
    EXPECT_EQ(
        writes(wire.take()),
        (Lines{"S D6 28 FE P", "S D6 29 FF P", "S D6 2A FF P", "S D6 2B FF P", "S D6 2E 80 P",
               "S D6 11 00 P", "S D6 17 72 P", "S D6 18 34 P", "S D6 06 00 32 P", "S D6 11 05 P"}));
}

FIRMWARE_TEST(Bq25798, ARefusedWriteIsReported) {
    const VeskHalI2cGuard bus{kBus};
    // Only the input limit has a third byte.
    faults().nack_byte = 3;
    EXPECT_FALSE(bq25798_set_input_current_limit(kBus, 500));
    EXPECT_FALSE(bq25798_set_cfg(kBus));
}

FIRMWARE_TEST(Bq25798, FollowsTheCableAndTheBattery) {
    int interrupts = 0;
    vesk_hal_gpio_init_simple(&gpio_bq25798_irq, GpioModeInterruptFall);
    vesk_hal_gpio_add_int_callback(
        &gpio_bq25798_irq, [](void* count) { ++*static_cast<int*>(count); }, &interrupts);
    const VeskHalI2cGuard bus{kBus};
    bq25798_set_cfg(kBus);

    Bq25798ChargerStatus status;
    Bq25798AdcValues adc;
    test::set("battery=50&charger_celsius=25");
    ASSERT_TRUE(bq25798_get_charger_status(kBus, &status) && bq25798_get_adc_values(kBus, &adc));
    EXPECT_TRUE(status.vbus_present() && status.vbat_present());
    EXPECT_EQ(status.charge_stat(), Bq25798ChargerStatusChargeStatFast);
    EXPECT_EQ(adc.usb_v, 5000);
    EXPECT_NEAR(adc.usb_i, 500, 10);
    EXPECT_GT(adc.bat_i, 0);
    EXPECT_EQ(adc.temp_charger, 25.0F);
    EXPECT_NEAR(adc.temp_bat_pct, 59.2, 0.1);

    test::set("usb=0&charger_celsius=-1");
    ASSERT_TRUE(bq25798_get_charger_status(kBus, &status) && bq25798_get_adc_values(kBus, &adc));
    EXPECT_FALSE(status.vbus_present());
    EXPECT_EQ(adc.bat_i, -300);
    EXPECT_NEAR(adc.bat_v, 3722, 2);
    EXPECT_EQ(adc.temp_charger, -1.0F);

    EXPECT_EQ(interrupts, 1);
    for (const uint32_t expected : {kBq25798IrqVbusPresent, uint32_t{0}}) {
        uint32_t flags = 0;
        EXPECT_TRUE(bq25798_get_charger_irq_flags(kBus, &flags));
        EXPECT_EQ(flags, expected);
    }
}

FIRMWARE_TEST(Bq25798, MeasuresTheLoadAndTheCellVoltageThatThePanelSets) {
    const VeskHalI2cGuard bus{kBus};
    bq25798_set_cfg(kBus);
    Bq25798AdcValues adc;
    test::set("usb=0&battery=50");
    ASSERT_TRUE(bq25798_get_adc_values(kBus, &adc));
    const int light_load_mv = adc.bat_v;

    test::set("load_ma=1000");
    ASSERT_TRUE(bq25798_get_adc_values(kBus, &adc));
    EXPECT_EQ(adc.bat_i, -1000);
    EXPECT_LT(adc.bat_v, light_load_mv - 50);

    test::set("battery_mv=3412");
    ASSERT_TRUE(bq25798_get_adc_values(kBus, &adc));
    EXPECT_EQ(adc.bat_v, 3412);
    EXPECT_EQ(adc.sys_v, 3412);
    EXPECT_EQ(adc.bat_i, -1000);

    test::set("battery_mv=auto&load_ma=300");
    ASSERT_TRUE(bq25798_get_adc_values(kBus, &adc));
    EXPECT_NEAR(adc.bat_v, light_load_mv, 2);
    EXPECT_EQ(adc.bat_i, -300);
}

FIRMWARE_TEST(Bq25798, LimitsThatWouldHarmTheBatteryAreFatal) {
    const VeskHalI2cGuard bus{kBus};
    EXPECT_CRASH(bq25798_set_charge_voltage_limit(kBus, 4201), "vesk_check failed");
    EXPECT_CRASH(bq25798_set_charge_current_limit(kBus, 5001), "vesk_check failed");
    EXPECT_CRASH(bq25798_set_input_current_limit(kBus, 3301), "vesk_check failed");
}

} // namespace
