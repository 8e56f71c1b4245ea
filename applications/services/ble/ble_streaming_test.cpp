/*
 * Checks how a message is cut into packets and how the pause between messages adapts, with a
 * lambda in place of the radio link.
 */
#include "applications/services/ble/ble_streaming.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Header numbers are little-endian, so the high bytes stay 0 here. The 6 header bytes and 231 of
// payload fill the 237 of a packet.
Bytes packet(uint8_t num, uint8_t count, uint8_t size) {
    Bytes bytes{num, 0, count, 0, size, 0};
    bytes.insert(bytes.end(), size, 'm');
    bytes.resize(237);
    return bytes;
}

TEST(BleStreaming, CutsAMessageIntoFullSizedPackets) {
    const struct {
        size_t message_size;
        size_t confirmations;
        bool is_sent;
        std::vector<Bytes> packets;
    } cases[] = {
        {231, 9, true, {packet(0, 1, 231)}},
        {232, 9, true, {packet(0, 2, 231), packet(1, 2, 1)}},
        {462, 9, true, {packet(0, 2, 231), packet(1, 2, 231)}},
        {500, 1, true, {packet(0, 3, 231), packet(1, 3, 231)}},
        {500, 0, false, {packet(0, 3, 231)}},
    };
    for (const auto& each : cases) {
        std::vector<Bytes> packets;
        const auto send = [&](ByteView value) {
            packets.emplace_back(value.begin(), value.end());
            // The first `confirmations` packets are taken and the next is refused, though that one
            // is recorded too.
            return packets.size() <= each.confirmations;
        };
        EXPECT_EQ(ble_streaming_send_message(Bytes(each.message_size, 'm'), send), each.is_sent);
        EXPECT_EQ(packets, each.packets) << each.message_size;
    }
}

TEST(BleStreaming, SlowsDownAtOnceAndSpeedsUpAfterTenMessagesInARow) {
    BleStreamingPace pace;
    const auto period_after = [&](int failed, int sent) {
        while (failed-- > 0) pace.slow_down();
        while (sent-- > 0) pace.on_sent();
        return pace.period_ms();
    };
    EXPECT_EQ(period_after(0, 19), 1000U);
    // Two slowdowns give 1000 + 2 * 500 and restart the count, so messages left over from the 19
    // do not add to these 9.
    EXPECT_EQ(period_after(2, 9), 2000U);
    EXPECT_EQ(period_after(0, 1), 1500U);
    EXPECT_EQ(period_after(20, 0), 5000U);
}

} // namespace
