#include "applications/services/state_publisher/state_updates.h"
#include "lib/toolbox/text.h"
#include "tests/support/gui.h"

namespace {

TEST(RateLimiter, CountsOnlyWhatWasSentInEachWindow) {
    // The tick wraps in the middle.
    constexpr uint32_t kStart = UINT32_MAX - 500;
    RateLimiter limiter{{1000, 2}, kStart - 1000};
    const struct {
        uint32_t at_ms;
        bool has_data;
        uint32_t wait_ms;
    } steps[] = {
        {0, true, kRateLimiterNoWait},
        {100, false, kRateLimiterNoWait},
        {200, true, kRateLimiterNoWait},
        {300, true, 700},
        {999, true, 1},
        {1000, true, kRateLimiterNoWait},
        {1001, true, kRateLimiterNoWait},
        {1002, false, 998},
    };
    for (const auto& step : steps) {
        bool was_asked = false;
        const auto send = [&] { return was_asked = true, step.has_data; };
        EXPECT_EQ(rate_limiter_send_if_allowed(&limiter, kStart + step.at_ms, send), step.wait_ms);
        EXPECT_EQ(was_asked, step.wait_ms == kRateLimiterNoWait) << step.at_ms;
    }
}

/// Keeps the messages without their timestamps.
struct Receiver {
    std::vector<ByteArray> messages;
    Transport transport{StreamFlagAll, 100, {}, [this](const SharedByteArray& bytes) {
                            messages.emplace_back(bytes->begin() + 9, bytes->end());
                        }};
};

SharedStateUpdate turn(InputKey key) {
    return state_update_of(InputEvent{key, InputTypePress});
}

// Encoded by hand, from the schema.
const ByteArray kVolume25{0x12, 4, 0x22, 2, 0x08, 25};
const ByteArray kUp{0x12, 6, 0x5A, 4, 0x1A, 2, 0x08, 2};
const ByteArray kDown{0x12, 6, 0x5A, 4, 0x1A, 2, 0x08, 1};
const ByteArray kUpdateIdle{0x12, 6, 0x32, 4, 0x08, 6, 0x10, 5};

ByteArray joined(std::initializer_list<ByteArray> parts) {
    ByteArray whole;
    for (const ByteArray& part : parts) whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

FIRMWARE_TEST(Transport, SendsEveryInputFirstAndThenTheLatestOfEachState) {
    Receiver receiver;
    Transport& transport = receiver.transport;
    transport.store(state_update_of(UpdaterUpdateState{}));
    transport.store(state_update_of_volume(0.9f));
    transport.store(turn(InputKeyUp));
    transport.store(state_update_of_volume(0.25f));
    transport.store(turn(InputKeyDown));
    EXPECT_TRUE(transport.send_out(false));
    EXPECT_FALSE(transport.send_out(false));
    EXPECT_TRUE(transport.send_out(true));

    for (int count = 0; count < 128; ++count) transport.store(turn(InputKeyUp));
    transport.store(turn(InputKeyDown));
    transport.send_out(false);
    EXPECT_EQ(receiver.messages,
              (std::vector{joined({kUp, kDown, kVolume25, kUpdateIdle}), ByteArray{}, kDown}));
}

FIRMWARE_TEST(Transport, ASnapshotDropsOnlyWhatItMakesStale) {
    Receiver receiver;
    Transport& transport = receiver.transport;
    transport.store(state_update_of(DeviceNameInfo{"Old"}));
    transport.store(state_update_of(UpdaterUpdateState{}));
    transport.store(turn(InputKeyUp));
    const Transport::LatestUpdates before = transport.state_updates;
    const SharedStateUpdate snapshot[]{state_update_of(DeviceNameInfo{"New"}),
                                       state_update_of_volume(0.9f)};
    transport.store(state_update_of_volume(0.25f));

    transport.send_snapshot(snapshot, before);
    transport.send_out(false);
    EXPECT_EQ(receiver.messages.at(1), joined({kUp, kVolume25, kUpdateIdle}));
}

FIRMWARE_TEST(StateUpdates, KeepTheirMeaningOnTheWire) {
    UpdaterUpdateState mismatch;
    mismatch.status = UpdaterStatusInstallationPrepareSecurityMismatch;
    EXPECT_EQ(state_update_of(mismatch)->message.state.update_state.status, 13);

    for (const auto& [name, offset] : {std::pair{"St Johns", -210}, {"Sydney", 600}}) {
        TimeSettings settings;
        ASSERT_TRUE(utz_get_zone_by_name(name, &settings.timezone));
        EXPECT_EQ(state_update_of(settings)->message.state.timezone.offset, offset);
    }

    const std::pair<std::string, std::string> ssids[] = {
        {"Café 😀", "Café 😀"},
        {"Caf\xE9 \xC0\xAF \xED\xA0\x80", "Caf? ?? ???"},
        {std::string(31, 'a') + "é", std::string(31, 'a') + "?"},
    };
    for (const auto& [ssid, sent] : ssids) {
        WifiInfo info{.ip_config = {}, .state = WifiStateReconnecting};
        text_copy(info.ssid, ssid);
        EXPECT_EQ(state_update_of(info)->message.state.wifi.wifi_state.active.ssid, sent);
    }
}

FIRMWARE_TEST(ScreenStreamer, SendsEachOutputOnlyChangesAndAtItsOwnRate) {
    Gui* gui = test::start_gui();
    std::array<int, StatePublisherTransportClassMax> counts{};
    size_t first_size = 0;
    ScreenStreamer* streamer = screen_streamer_alloc(
        GuiDisplayIdFront, gui, [&](GuiDisplayId, const ScreenStreamerFrame& frame, StreamFlag to) {
            if (first_size == 0) first_size = frame.data.size();
            for (size_t index = 0; index < counts.size(); ++index) counts[index] += to >> index & 1;
        });
    test::settle();
    screen_streamer_start(streamer);
    screen_streamer_enable_output(streamer, StatePublisherTransportClassMQTT, 500);
    for (const uint32_t interval_ms : {500, 100, 1000}) {
        screen_streamer_enable_output(streamer, StatePublisherTransportClassWebSocket, interval_ms);
    }
    vesk_delay_ms(2050);
    EXPECT_EQ(counts, (std::array{1, 0, 1}));
    EXPECT_EQ(first_size, 40u); // Ten runs of one colour.

    auto flicker = [&, shade = uint8_t{0}]() mutable {
        counts = {};
        for (int step = 0; step < 100; ++step) {
            {
                const GuiLock lock;
                *const_cast<uint8_t*>(gui_display_get_frame_buffer(gui, GuiDisplayIdFront)) =
                    ++shade;
            }
            vesk_delay_ms(20);
        }
    };
    flicker();
    EXPECT_NEAR(counts[StatePublisherTransportClassWebSocket], 20, 1);
    EXPECT_NEAR(counts[StatePublisherTransportClassMQTT], 4, 1);

    screen_streamer_disable_output(streamer, StatePublisherTransportClassWebSocket);
    flicker();
    EXPECT_EQ(counts[StatePublisherTransportClassWebSocket], 0);
    EXPECT_NEAR(counts[StatePublisherTransportClassMQTT], 4, 1);
}

FIRMWARE_TEST(ScreenStreamer, PacksTheBackDisplayAndSendsNoisePlain) {
    Gui* gui = test::start_gui();
    test::settle();
    const GuiLock lock;
    auto* pixels = const_cast<uint8_t*>(gui_display_get_frame_buffer(gui, GuiDisplayIdBack));
    for (size_t index = 0; index < 160 * 80; ++index) pixels[index] = index * 16;

    ByteArray data;
    const auto keep = [&](GuiDisplayId, const ScreenStreamerFrame& frame, StreamFlag) {
        EXPECT_EQ(frame.compression, ScreenStreamerCompressionPlain);
        EXPECT_EQ(frame.pixel_format, ScreenStreamerPixelFormatL4);
        data.assign(frame.data.begin(), frame.data.end());
    };
    screen_streamer_get_single_frame(screen_streamer_alloc(GuiDisplayIdBack, gui, keep), keep);
    ASSERT_EQ(data.size(), 6400u);
    EXPECT_EQ(data[1], 0x32);
}

} // namespace
