/*
 * Runs the public driver against a simulated card and controller, and checks results, bus settings
 * and buffer contents. Most tests start the card, provoke one condition and then look at both the
 * returned error and whether the driver still counts the card as present. The last test needs no
 * card and checks the error translation alone.
 */
#include "vesk_hal/sdmmc.h"

#include <cstring>
#include <numeric>
#include <vector>

#include "sim/chips/card.h"
#include "sim/mcu/sdmmc.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/sdmmc/command.h"

namespace {

using Fault = sim::Card::Fault;
using Kind = sim::Card::Kind;

// In blocks of 512 bytes, 2097152 to the GiB. Tests write near this end to cover the highest
// addresses.
constexpr uint32_t kBlocks = 33 << 21; // The factory card has 33 GiB.
constexpr uint32_t kTimeoutMs = 10000;

sim::Card& card() {
    return sim::get<sim::Card>();
}

FIRMWARE_TEST(Sdmmc, StartsEitherKindOfCardAtItsSpeed) {
    const struct {
        Kind kind;
        VeskHalSdType type;
        uint32_t clock_hz;
        // The 80 MHz of the SD case is the undivided clock. The eMMC may not exceed 52 MHz, so it
        // gets half of that, and a divided clock is what permits DDR.
        bool ddr;
    } cases[] = {{Kind::Emmc, VeskHalSdTypeMMCHighCapacity, 40'000'000, true},
                 {Kind::Sd, VeskHalSdTypeHCXC, 80'000'000, false}};
    for (const auto& each : cases) {
        card().insert(each.kind);
        ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
        VeskHalSdInfo info;
        ASSERT_EQ(vesk_hal_sdmmc_get_card_info(&info), VeskHalSdErrorNone);
        EXPECT_EQ(info.type, each.type);
        EXPECT_EQ(info.logical_block_count, kBlocks);
        EXPECT_EQ(sim::get<sim::Sdmmc>().card_clock_hz(), each.clock_hz);
        EXPECT_EQ(sim::get<sim::Sdmmc>().registers.bus.ddr, each.ddr);
    }
    card().insert(Kind::None);
    // A missing card shows up as a command timeout, which has no code of its own.
    EXPECT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorOther);
    EXPECT_FALSE(vesk_hal_sd_alive());
}

FIRMWARE_TEST(Sdmmc, AnUnalignedBufferGoesBlockByBlock) {
    std::vector<uint8_t> written(8 * 512 + 1);
    std::iota(written.begin(), written.end(), uint8_t{0});
    // The pattern repeats every 256 bytes, so without this all eight blocks would be equal. The
    // change marks the fourth one and exposes blocks that land in the wrong place.
    written[2000] = 0;
    for (const bool have_rtos : {false, true}) {
        vesk_hal_sdmmc_init(have_rtos);
        ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
        // Exactly one of the two buffers is off by a byte in each round: the read buffer without
        // the RTOS, the write buffer with it. The spare byte at the end makes room for that.
        const size_t write_offset = have_rtos;
        const size_t read_offset = !have_rtos;
        std::vector<uint8_t> read(written.size());
        const unsigned before = card().transfers();
        EXPECT_EQ(vesk_hal_sdmmc_write_blocks(&written[write_offset], kBlocks - 8, 8, kTimeoutMs),
                  0);
        EXPECT_EQ(vesk_hal_sdmmc_read_blocks(&read[read_offset], kBlocks - 8, 8, kTimeoutMs), 0);
        // The aligned buffer goes in one transfer, the other in eight.
        EXPECT_EQ(card().transfers() - before, 1U + 8U);
        EXPECT_EQ(std::memcmp(&read[read_offset], &written[write_offset], 8 * 512), 0);
    }
}

FIRMWARE_TEST(Sdmmc, ARangeOffTheCardIsRefusedWithoutHarm) {
    ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
    alignas(4) uint8_t buffer[2 * 512];
    // The first range runs one block past the end. In the second, 0xFFFFFFFF + 2 wraps to 1 in 32
    // bits, so a check of the plain sum would let it pass.
    for (const uint32_t block : {kBlocks - 1, 0xFFFFFFFFU}) {
        EXPECT_EQ(vesk_hal_sdmmc_read_blocks(buffer, block, 2, kTimeoutMs), VeskHalSdErrorParam);
    }
    EXPECT_TRUE(vesk_hal_sd_alive());
}

FIRMWARE_TEST(Sdmmc, AWriteSucceedsOnlyOnceTheCardHasFinished) {
    const std::pair<Fault, VeskHalSdError> cases[] = {{Fault::Slow, VeskHalSdErrorNone},
                                                      {Fault::Crc, VeskHalSdErrorDataCrcFail},
                                                      {Fault::Stall, VeskHalSdErrorTimeout},
                                                      {Fault::Stuck, VeskHalSdErrorTimeout}};
    alignas(4) const uint8_t buffer[2 * 512] = {};
    for (const auto& [fault, error] : cases) {
        // Each round starts the card anew, because a failed write leaves it marked absent. The
        // fault is set only afterwards, as the start has to succeed.
        ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
        card().set_fault(fault);
        EXPECT_EQ(vesk_hal_sdmmc_write_blocks(buffer, kBlocks - 2, 2, 200), error);
        VeskHalSdInfo info;
        EXPECT_EQ(vesk_hal_sdmmc_get_card_info(&info),
                  error ? VeskHalSdErrorCardAbsent : VeskHalSdErrorNone);
    }
}

FIRMWARE_TEST(Sdmmc, ATransferThatTimedOutNeverReachesTheBuffer) {
    ASSERT_EQ(vesk_hal_sdmmc_init_card(), VeskHalSdErrorNone);
    std::vector<uint8_t> buffer(512, 0xA5);
    card().set_fault(Fault::Stall);
    EXPECT_EQ(vesk_hal_sdmmc_read_blocks(buffer.data(), 0, 1, kTimeoutMs), VeskHalSdErrorTimeout);
    // Gives a transfer that was still running two minutes to spoil the buffer after the read has
    // returned.
    vesk_delay_ms(120'000);
    EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0xA5));
}

TEST(SdmmcErrors, OnlySingleBitsWithACodeTranslate) {
    // Bits 0 and 2 are the command errors and 0x0A holds two errors at once, so these give 32,
    // VeskHalSdErrorOther. 0x02 is the one code that breaks the rule of bit number less one.
    const std::pair<uint32_t, int> cases[] = {{0, 0},     {0x01, 32},    {0x02, 1},
                                              {0x04, 32}, {0x08, 2},     {1U << 25, 24},
                                              {0x0A, 32}, {1U << 31, 30}};
    for (const auto& [bits, code] : cases) EXPECT_EQ(sdmmc::translate_sd_error(bits), code) << bits;
}

} // namespace
