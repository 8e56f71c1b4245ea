#include <numeric>

#include "applications/services/intercom/intercom_frame.h"
#include "tests/support/link.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Fault = sim::coprocessor::Chip::Fault;

constexpr auto kRecordDebug = test::record_channel<IntercomChannelIdDebug>;

IntercomChannel* open_debug(Intercom* intercom) {
    return intercom_channel_open(intercom, IntercomChannelIdDebug, nullptr, nullptr);
}

TEST(IntercomFrame, HasTheKnownCheckValues) {
    EXPECT_EQ(intercom_frame_get_checksum(byte_view("abc")), 0x28DB);
    IntercomFrame frame{};
    intercom_build_frame(frame, IntercomChannelIdMax, Bytes{0, 4});
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x0B, 2, 0, 0, 4}));
    EXPECT_EQ(Bytes(frame.end() - 2, frame.end()), (Bytes{0xF9, 0x29}));

    frame[5] = 0xAA;
    EXPECT_TRUE(intercom_frame_is_valid(frame));
    frame[2] = 0xFF;
    EXPECT_FALSE(intercom_frame_is_valid(frame));
}

FIRMWARE_TEST_WITH(Intercom, SplitsLongDataIntoFrames, kRecordDebug) {
    Bytes data(2500);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_EQ(
        intercom_tx(open_debug(test::start_link()), data.data(), data.size(), VeskWaitForever),
        2500U);
    vesk_delay_ms(5);
    const auto at = [&](size_t offset) { return data.begin() + offset; };
    EXPECT_EQ(test::recorded_frames(),
              (std::vector<Bytes>{{at(0), at(1019)}, {at(1019), at(2038)}, {at(2038), at(2500)}}));
}

FIRMWARE_TEST(Intercom, SendsOnlyOnceTheOtherSideHasAnnouncedTheChannel) {
    IntercomChannel* channel = open_debug(test::start_link());
    EXPECT_EQ(intercom_tx(channel, "x", 1, 50), 0U);
    test::send_from_coprocessor(IntercomChannelIdMax, {0, IntercomChannelIdDebug});
    EXPECT_EQ(intercom_tx(channel, "x", 1, 50), 1U);
}

FIRMWARE_TEST(Intercom, LosesNothingBehindASlowReceiver) {
    static std::vector<size_t> sizes;
    const auto slow = [](const void*, size_t size, void*) {
        sizes.push_back(size);
        vesk_delay_ms(30);
    };
    intercom_channel_open(test::start_link(), IntercomChannelIdDebug, slow, nullptr);
    for (const size_t size : {1019, 0, 7}) {
        test::send_from_coprocessor(IntercomChannelIdDebug, Bytes(size));
    }
    test::send_from_coprocessor(IntercomChannelIdMatter, {1});
    vesk_delay_ms(200);
    EXPECT_EQ(sizes, (std::vector<size_t>{1019, 0, 7}));
    EXPECT_TRUE(test::contains(test::log(), "Receive callback is NOT set"));
}

FIRMWARE_TEST_WITH(Intercom, TakesNothingAfterAFrameThatBreaksTheRules, kRecordDebug) {
    Intercom* intercom = test::start_link();
    IntercomChannel* channel = open_debug(intercom);
    vesk_delay_ms(50);
    test::send_from_coprocessor(IntercomChannelIdMax, {0, 11});
    EXPECT_EQ(test::link_status(intercom), IntercomStatusErrorFraming);
    EXPECT_EQ(intercom_tx(channel, "x", 1, 50), 0U);
    vesk_delay_ms(300);
    EXPECT_TRUE(test::contains(test::log(), "chan : 11\r\nsize : 2\r\ndata : \r\n00 0B 00 "));
}

FIRMWARE_TEST(Intercom, ALinkThatNeverStartedOpensChannelsAndSendsNothing) {
    test::set_link_fault(Fault::Absent);
    Intercom* intercom = test::start_link();
    ASSERT_TRUE(
        test::wait_until([&] { return test::link_status(intercom) == IntercomStatusErrorSync; }));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(intercom_tx(open_debug(intercom), "x", 1, VeskWaitForever), 0U);
    }
}

FIRMWARE_TEST(Intercom, ALinkThatFailedOpensChannelsAndSendsNothing) {
    Intercom* intercom = test::start_link();
    open_debug(intercom);
    vesk_delay_ms(50);
    test::send_from_coprocessor(IntercomChannelIdMax, {0, 11});
    ASSERT_EQ(test::link_status(intercom), IntercomStatusErrorFraming);
    // The first one used to take the transmitter for good, and the second to wait for it.
    for (const IntercomChannelId id : {IntercomChannelIdBle, IntercomChannelIdWifiControl}) {
        IntercomChannel* channel = intercom_channel_open(intercom, id, nullptr, nullptr);
        EXPECT_EQ(intercom_tx(channel, "x", 1, VeskWaitForever), 0U);
    }
}

FIRMWARE_TEST_WITH(Intercom, AStalledLineGivesAPartialCountAndThenTimesOut, kRecordDebug) {
    Intercom* intercom = test::start_link();
    IntercomChannel* channel = open_debug(intercom);
    vesk_delay_ms(50);
    test::set_link_fault(Fault::Stalled);
    EXPECT_EQ(intercom_tx(channel, Bytes(1500).data(), 1500, 990), 1019U);
    EXPECT_EQ(test::link_status(intercom), IntercomStatusOk);
    vesk_delay_ms(20);
    EXPECT_EQ(test::link_status(intercom), IntercomStatusErrorTimeout);
}

} // namespace
