#include "vesk_hal/i2c.h"

#include <numeric>

#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

using namespace sim::literals;
using Lines = std::vector<std::string>;

const VeskHalI2cBusHandle* const kBus = &vesk_hal_i2c_handle_1;
constexpr uint8_t kAddress = 0xA0;

/// Answers reads with 0, 1, 2 ... from each START.
struct Counter : sim::I2cDevice {
    uint8_t next = 0;

    Counter() { sim::attach_i2c_device(kAddress >> 1, *this, "counter"); }
    void start(bool) override { next = 0; }
    void write(uint8_t) override {}
    uint8_t read() override { return next++; }
};

FIRMWARE_TEST(I2c, ALongReadIsOneTransaction) {
    Counter slave;
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    for (const size_t size : {1, 255, 256, 300, 510}) {
        std::vector<uint8_t> read(size);
        std::vector<uint8_t> expected(size);
        std::iota(expected.begin(), expected.end(), uint8_t{0});
        EXPECT_TRUE(vesk_hal_i2c_read_mem(kBus, kAddress, 7, read.data(), size, 50));
        EXPECT_EQ(read, expected);
        EXPECT_EQ(wire.take().size(), 2U);
    }
}

FIRMWARE_TEST(I2c, ATransactionCanPauseAndRestart) {
    Counter slave;
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    uint8_t bytes[] = {0x11, 0x22};
    EXPECT_TRUE(vesk_hal_i2c_tx_ext(kBus, kAddress, false, bytes, 1, VeskHalI2cBeginStart,
                                    VeskHalI2cEndPause, 50));
    EXPECT_TRUE(vesk_hal_i2c_tx_ext(kBus, kAddress, false, bytes + 1, 1, VeskHalI2cBeginResume,
                                    VeskHalI2cEndAwaitRestart, 50));
    EXPECT_TRUE(vesk_hal_i2c_rx_ext(kBus, kAddress, false, bytes, 2, VeskHalI2cBeginRestart,
                                    VeskHalI2cEndStop, 50));
    EXPECT_EQ(wire.take(), Lines{"S A0 11 22 S A1 00 01 P"});
}

FIRMWARE_TEST(I2c, AnyNackFailsAtOnceAndLeavesTheBusUsable) {
    const struct {
        sim::I2cFaults faults;
        Lines wire;
    } cases[] = {
        {{.absent = true}, {"S A0 N P"}},
        {{.nack_byte = 1}, {"S A0 01 N P"}},
        {{.nack_byte = 3}, {"S A0 01 03 48 N P"}},
        {{.deaf_read = true}, {"S A0 01 03 48 P", "S A1 N P"}},
    };
    Counter slave;
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    for (const auto& each : cases) {
        sim::i2c_faults(kAddress >> 1) = each.faults;
        uint8_t bytes[] = {0x01, 0x03, 0x48};
        EXPECT_LT(test::time_of([&] {
                      EXPECT_FALSE(vesk_hal_i2c_trx(kBus, kAddress, bytes, 3, bytes, 3, 50));
                  }),
                  200_us);
        EXPECT_EQ(wire.take(), each.wire);

        sim::i2c_faults(kAddress >> 1) = {};
        EXPECT_TRUE(vesk_hal_i2c_write_reg_16(kBus, kAddress, 0x01, 0x0348, 50));
        EXPECT_EQ(wire.take(), Lines{"S A0 01 03 48 P"});
    }
}

FIRMWARE_TEST(I2c, AStuckBusTimesOutUntouched) {
    const VeskHalI2cGuard bus{kBus};
    const test::I2cProbe wire;
    sim::set_i2c_stuck(true);
    EXPECT_NEAR(test::time_of([] { EXPECT_FALSE(vesk_hal_i2c_write_reg_8(kBus, 0xD6, 1, 2, 50)); }),
                52_ms, 2_ms);
    EXPECT_EQ(wire.take(), Lines{});
}

FIRMWARE_TEST(I2c, OnlyTheHolderMayUseTheBus) {
    EXPECT_CRASH(vesk_hal_i2c_write_reg_8(kBus, 0xD6, 1, 2, 50), "vesk_check failed");
    EXPECT_CRASH(vesk_hal_i2c_release(kBus), "vesk_check failed");
}

} // namespace
