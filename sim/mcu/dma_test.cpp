/*
 * Drives one DMA channel from both ends: the firmware's calls set up and start it, and pull()
 * plays the peripheral model on the request line. The cases cover which settings let a channel
 * start, how beats are fitted to a register's width, and what a trigger does that the port does
 * not raise.
 */
#include "sim/mcu/dma.h"

#include <algorithm>
#include <vector>

#include "platform/dma.h"
#include "sim/core/complaint.h"
#include "tests/support/firmware_test.h"

namespace {

namespace dma = platform::dma;
using Bytes = std::vector<uint8_t>;

/// Far from the HAL's channels, and on a request line that no model serves.
constexpr dma::Channel kChannel = 15;
constexpr uint8_t kRequest = 120;

/// Enables the channel on the test's request line; returns whether it started.
bool start(const dma::Config& config, const Bytes& block) {
    // Clears the flags and settings of the case before. It also stops the channel, since a running
    // one would ignore the new configuration and block.
    dma::deinit(kChannel);
    dma::Config on_line = config;
    on_line.request = kRequest;
    dma::configure(kChannel, on_line);
    dma::set_source(kChannel, block.data(), block.size());
    dma::enable(kChannel);
    return dma::is_enabled(kChannel);
}

// Copies the bytes, because the view may point into the block or into a buffer that the next pull
// overwrites.
Bytes pull(size_t count) {
    const sim::Access access;
    const auto bytes = sim::dma_request(kRequest).pull(count);
    return {bytes.begin(), bytes.end()};
}

FIRMWARE_TEST(Dma, RefusesABlockOfPartBeatsAndBurstsOutOfRange) {
    struct Case {
        dma::Width width;
        uint8_t burst;
        size_t size;
        bool starts;
    };
    const Bytes block(8);
    for (const Case c :
         {Case{dma::Width::HalfWord, 8, 8, true}, Case{dma::Width::HalfWord, 1, 7, false},
          Case{dma::Width::Word, 1, 6, false}, Case{dma::Width::Byte, 0, 8, false},
          Case{dma::Width::Byte, 64, 8, true}, Case{dma::Width::Byte, 65, 8, false}}) {
        const Bytes part(block.begin(), block.begin() + static_cast<long>(c.size));
        EXPECT_EQ(start({.width = c.width, .memory_burst = c.burst}, part), c.starts)
            << int(c.width) << " " << int(c.burst) << " " << c.size;
        EXPECT_EQ((dma::flags(kChannel) & dma::kSettingError) != 0, !c.starts);
    }
}

FIRMWARE_TEST(Dma, GivesARegisterOneBeatForEachAccess) {
    {
        const sim::Access access;
        sim::dma_request(kRequest).serve({.name = "a 16-bit register", .frame_bytes = 2});
    }
    const Bytes block{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        dma::Width width;
        Bytes accesses;
    };
    // Six bytes are three accesses. Byte beats are filled up with zeroes, half-words pass
    // unchanged, and words lose their upper half; the block holds just two words, so that pull
    // ends at four bytes.
    for (const Case& c :
         {Case{dma::Width::Byte, {1, 0, 2, 0, 3, 0}},
          Case{dma::Width::HalfWord, {1, 2, 3, 4, 5, 6}}, Case{dma::Width::Word, {1, 2, 5, 6}}}) {
        ASSERT_TRUE(start({.width = c.width}, block));
        EXPECT_EQ(pull(6), c.accesses) << int(c.width);
    }
}

FIRMWARE_TEST(Dma, HoldsAChannelThatWaitsForATriggerThatNothingRaises) {
    {
        const sim::Access access;
        // Comes before start(), because enabling the channel compares its trigger with the port's.
        sim::dma_request(kRequest).serve({.name = "TEST1", .trigger = 46});
    }
    const Bytes block{1, 2, 3, 4};
    ASSERT_TRUE(start({.trigger = 46}, block));
    EXPECT_EQ(pull(4), block);

    // start() still returns true: the channel is enabled, but its request line is not armed, so
    // the pull finds nothing.
    ASSERT_TRUE(start({.trigger = 12}, block));
    EXPECT_TRUE(pull(4).empty());
    EXPECT_EQ(dma::remaining(kChannel), 4U);
    const auto& said = sim::complaints();
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "the DMA channel of TEST1 waits for trigger input 12 before each burst, "
                        "and nothing raises it"),
              said.end());
}

} // namespace
