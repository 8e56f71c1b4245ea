#include "applications/services/cli_intercom/cli_intercom.h"

#include "tests/support/link.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr auto kRecordCli = test::record_channel<IntercomChannelIdCli>;

struct Rig {
    Rig() {
        test::start_service(cli_intercom_srv, "cli_intercom");
        bridge = vesk::Record<CliIntercom>{"cli_intercom"}.get();
    }

    CliIntercomSpawnStatus spawn() { return cli_intercom_spawn(bridge, pipe.bobs_side, false); }

    std::string output() {
        std::string text(pipe_bytes_available(pipe.alices_side), '\0');
        if (!text.empty()) pipe_receive(pipe.alices_side, text.data(), text.size());
        return text;
    }

    Intercom* intercom = test::start_link();
    CliIntercom* bridge = nullptr;
    PipeSideBundle pipe = pipe_alloc(256, 1);
};

void send(const Bytes& frame) {
    test::send_from_coprocessor(IntercomChannelIdCli, frame);
}

/// More than pipe and stream hold together.
void flood() {
    Bytes frame(64, 'x');
    frame[0] = 0x80 | 63;
    for (int i = 0; i < 80; ++i) send(frame);
}

size_t frames_waiting() {
    return sim::get<sim::coprocessor::Chip>().backlog();
}

FIRMWARE_TEST_WITH(CliBridge, ASessionRunsFromSpawnToDisconnect, kRecordCli) {
    Rig rig;
    pipe_send(rig.pipe.alices_side, std::string(200, 'a').data(), 200);
    ASSERT_EQ(rig.spawn(), CliIntercomSpawnStatusOk);
    EXPECT_EQ(rig.spawn(), CliIntercomSpawnStatusChannelTaken);
    vesk_delay_ms(20);
    send({0x83, 'b', 'a'});
    send({0x83, 'b', 'y', 'e'});
    send({0x40});
    cli_intercom_join(rig.bridge);
    EXPECT_EQ(rig.output(), "bye");

    vesk_delay_ms(5);
    Bytes headers;
    for (const Bytes& frame : test::recorded_frames()) headers.push_back(frame[0]);
    EXPECT_EQ(headers, (Bytes{0x00, 0x80 | 63, 0x80 | 63, 0x80 | 63, 0x80 | 11, 0x40}));
}

FIRMWARE_TEST_WITH(CliBridge, OutputHoldsUpTheLinkOnlyDuringASession, kRecordCli) {
    Rig rig;
    flood();
    EXPECT_EQ(frames_waiting(), 0U);

    ASSERT_EQ(rig.spawn(), CliIntercomSpawnStatusOk);
    EXPECT_EQ(rig.output(), "");
    flood();
    EXPECT_GT(frames_waiting(), 0U);
    pipe_close(rig.pipe.alices_side);
    cli_intercom_join(rig.bridge);
    EXPECT_TRUE(test::wait_until([] { return frames_waiting() == 0; }));
}

FIRMWARE_TEST(CliBridge, ALinkErrorEndsTheSession) {
    Rig rig;
    ASSERT_EQ(rig.spawn(), CliIntercomSpawnStatusOk);
    test::set_link_fault(sim::coprocessor::Chip::Fault::BadCrc);
    cli_intercom_join(rig.bridge);
    EXPECT_EQ(rig.spawn(), CliIntercomSpawnStatusTimeout);
}

} // namespace
