/*
 * Runs the BLE service against a simulated co-processor. The starters bring the service up, as far
 * as a finished start-up where a test needs it; tests then either set a fault of the simulated
 * radio, or record the channel and answer by hand. `frame` and `record` build the bytes that
 * `receive` puts in, and the recorded frames show what the service sent. The last test needs no
 * radio: it feeds pieces of HTTP requests to `BleHttpRequestFollower`.
 */
#include "applications/services/ble/ble_i.h"

#include "tests/support/wifi.h"
#include "tests/support/wires.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Fault = sim::coprocessor::Chip::Fault;
using namespace sim::literals;

constexpr uint8_t kChannel = 5;
constexpr uint8_t kSystem = 1, kService = 2, kRequest = 1, kResponse = 2;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 14-byte header holds a success flag, command, service, the frame number from byte 4, source,
// type and the data size, low byte first. The frame number is 0 in each frame built here.
Bytes frame(uint8_t source, uint8_t type, uint8_t command, uint8_t service,
            const Bytes& data = {}) {
    const auto low = static_cast<uint8_t>(data.size()), high = uint8_t(data.size() >> 8);
    return Bytes{1, command, service, 0, 0, 0, 0, 0, source, type, low, high, 0, 0} + data;
}

/// Service data of one record, with the sequence number 0.
Bytes record(uint8_t index, uint8_t type, const Bytes& value = {}) {
    // A count of 1, then 9 bytes of index, size, type and sequence number, then the value. An
    // empty record thus takes 13 bytes, the data size in the expected replies.
    const auto low = static_cast<uint8_t>(value.size()), high = uint8_t(value.size() >> 8);
    return Bytes{1, 0, 0, 0, index, 0, low, high, type, 0, 0, 0, 0} + value;
}

void receive(const Bytes& frame) {
    test::send_from_coprocessor(kChannel, frame);
    // Gives the service time to handle the frame, so that a test can look at the outcome right
    // after the call.
    vesk_delay_ms(10);
}

Ble* start_ble() {
    test::start_service(intercom_srv, "intercom");
    test::launch_wifi(); // For the services that both radios need.
    test::start_service(ble_srv, "ble");
    return vesk::Record<Ble>{"ble"}.get();
}

Ble* start_ready_ble() {
    Ble* const ble = start_ble();
    vesk_check(test::wait_until([&] { return ble_get_last_status(ble) == BleServiceStatusReady; }));
    vesk_delay_ms(3000); // Until the first readings of the battery have gone out.
    return ble;
}

/// From here on the test is the co-processor.
void take_over_channel() {
    const sim::Access access;
    test::record_channel<kChannel>();
}

FIRMWARE_TEST(Ble, FailsEveryCallWithoutALink) {
    test::set_link_fault(Fault::Absent);
    Ble* const ble = start_ble();
    // The first round runs while start-up is still waiting for the link, the second 3 s later,
    // when it has given up.
    for (const BleServiceStatus status : {BleServiceStatusReset, BleServiceStatusError}) {
        BleState state;
        EXPECT_EQ(ble_get_last_status(ble), status);
        // As each call returns false, `||` goes on to the next, so all three are made.
        EXPECT_FALSE(ble_start(ble) || ble_stop(ble) || ble_get_state(ble, &state));
        vesk_delay_ms(3000);
    }
}

FIRMWARE_TEST(Ble, ALinkErrorReleasesTheCallersThatTheQueueHadRoomFor) {
    Ble* const ble = start_ready_ble();
    test::set("ble=silent");
    int refused = 0;
    for (int caller = 0; caller < 13; ++caller) {
        vesk::start_detached("Caller", 1024, [&] { refused += !ble_start(ble); });
        vesk_delay_ms(5);
    }
    // Well short of the 5 s that a command may take, so a refusal by now comes from the full queue
    // and not from a timeout: 13 - 1 - 10 = 2.
    vesk_delay_ms(1000);
    EXPECT_EQ(refused, 2) << "one is in flight and ten wait";

    test::set_link_fault(Fault::BadCrc);
    // The other 11 must come back too, the one in flight and the ten queued. The threads update
    // `refused` by reference, so the test waits for them before it ends.
    EXPECT_TRUE(test::wait_until([&] { return refused == 13; }, 50));
}

FIRMWARE_TEST(Ble, ACommandThatTheRadioDropsFailsInTimeAndTheNextIsServed) {
    Ble* const ble = start_ready_ble();
    test::set("ble=silent");
    BleState state;
    const uint32_t start = vesk_get_tick();
    // The silent radio gives no answer, so the call ends by its own limit of 5 s; the bounds below
    // leave 100 ms of slack.
    EXPECT_FALSE(ble_get_state(ble, &state));
    const uint32_t took = vesk_get_tick() - start;
    EXPECT_GE(took, 5000U);
    EXPECT_LE(took, 5100U);

    test::set("ble=ok");
    // Succeeds only if the command that timed out no longer counts as in flight.
    ASSERT_TRUE(ble_get_state(ble, &state));
    EXPECT_EQ(state.status, BleServiceStatusReady);
    EXPECT_TRUE(ble_start(ble));
}

FIRMWARE_TEST(Ble, DropsWhatDoesNotFit) {
    Ble* const ble = start_ready_ble();
    take_over_channel();
    std::vector<Bytes> written;
    ble_uart_set_rx_callback(ble, BleUartChannelHM10, [&](ByteView value) {
        written.emplace_back(value.begin(), value.end());
    });
    const Bytes good = frame(kService, kRequest, 4, 5, record(0, kRequest, {'a'}));
    // The faults in turn: one byte short, 990 bytes too long, source 3, service 6, characteristic
    // 2 where the service has 0 and 1, a response record in a request frame, 0xFFFFFFFF records
    // claimed in 9 bytes, a status without its address, and a status of 7.
    for (const Bytes& bad : {
             Bytes{good.begin(), good.end() - 1},
             good + Bytes(990),
             frame(3, kRequest, 4, 5, record(0, kRequest, {'a'})),
             frame(kService, kRequest, 4, 6, record(0, kRequest, {'a'})),
             frame(kService, kRequest, 4, 5, record(2, kRequest, {'a'})),
             frame(kService, kRequest, 4, 5, record(0, kResponse)),
             frame(kService, kRequest, 4, 5, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 9, 0, kRequest}),
             frame(kSystem, kRequest, 6, 0, {3}),
             frame(kSystem, kRequest, 6, 0, Bytes(19, 7)),
         }) {
        receive(bad);
    }
    EXPECT_TRUE(written.empty() && test::recorded_frames().empty());
    EXPECT_EQ(ble_get_last_status(ble), BleServiceStatusReady);

    // Init has used the frame number 0 and the sequence number 0.
    receive(good);
    EXPECT_TRUE(test::contains(test::log(), "HM10 Rx - sequence mismatch 0 != 1"));
    // The mismatch is only logged: the value still reaches the callback, and the reply carries the
    // service's own frame and sequence numbers, both 1.
    EXPECT_EQ(written, std::vector<Bytes>{{'a'}});
    EXPECT_EQ(test::recorded_frames().at(0), (Bytes{1, 4, 5, 0, 1, 0, 0, 0, 2, 2, 13, 0, 0, 0} +
                                              Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}));

    // A value that the characteristic cannot take is answered with a frame that failed, which
    // counts like a confirmation.
    for (const Bytes& value : {Bytes{}, Bytes(238), Bytes(257)}) {
        // The limit is 237 bytes. 257 is 0x101, so a check of the low size byte alone would see 1
        // and let it through.
        receive(frame(kService, kRequest, 4, 5, record(0, kRequest, value)));
    }
    EXPECT_TRUE(written.size() == 1 && test::recorded_frames().size() == 4);
    // Reply `n` starts with 0 for failure, and both of its numbers go on counting, from 2 to 4.
    for (uint8_t n = 1; n < 4; ++n) {
        EXPECT_EQ(test::recorded_frames().at(n),
                  (Bytes{0, 4, 5, 0, uint8_t(n + 1), 0, 0, 0, 2, 2, 13, 0, 0, 0} +
                   Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, uint8_t(n + 1), 0, 0, 0}));
    }

    std::string address;
    const auto states = vesk::subscribe<BleState>(
        ble_get_pubsub(ble), [&](const BleState& state) { address = state.remote_device_address; });
    // The address fills its 18 bytes without a terminator. Only 17 characters may come out, or a
    // reader of the string would run past the field.
    receive(frame(kSystem, kRequest, 6, 0, Bytes{4} + Bytes(18, 'x')));
    EXPECT_EQ(address, std::string(17, 'x'));
}

FIRMWARE_TEST(Ble, OneValueIsInFlightAtATime) {
    Ble* const ble = start_ready_ble();
    take_over_channel();
    const auto send = [&] { return ble_uart_tx_data(ble, BleUartChannelNordic, Bytes{1, 2}); };
    EXPECT_TRUE(send());
    // Nobody has confirmed the first value, so it is still in flight and this send gives up after
    // its 250 ms.
    EXPECT_NEAR(test::time_of([&] { EXPECT_FALSE(send()); }), 250_ms, 5_ms);
    EXPECT_TRUE(test::contains(test::log(), "Uart Tx - Lock failed!"));

    // The confirmation gets through to a sender that is waiting for it.
    vesk::start_detached("Peer", 1024, [] {
        vesk_delay_ms(100);
        // Confirms characteristic 1, Tx, for the first value. The waiting send then goes out after
        // about 100 ms instead of failing at 250.
        receive(frame(kService, kResponse, 4, 4, record(1, kResponse)));
    });
    EXPECT_NEAR(test::time_of([&] { EXPECT_TRUE(send()); }), 100_ms, 10_ms);
}

FIRMWARE_TEST(Ble, AValueThatCouldNotBeSentDoesNotBlockTheNext) {
    Ble* const ble = start_ready_ble();
    // Nobody announces the debug channel, so a send on it runs out of time.
    IntercomChannel*& channel = ble->services[BleServiceIndexNordicUart]->channel;
    channel = intercom_channel_open(ble->intercom.get(), IntercomChannelIdDebug, nullptr, nullptr);
    EXPECT_FALSE(ble_uart_session_set_value(ble, 1));
    channel = ble->channel;
    // Would be refused if the failed send had left its value marked as in flight.
    EXPECT_TRUE(ble_uart_session_set_value(ble, 2));
}

FIRMWARE_TEST_WITH(Ble, RenamesWaitForTheValueBeforeThem, test::record_channel<kChannel>) {
    Ble* const ble = start_ble();
    const vesk::Record<DeviceName> name{"device_name"};
    // The value starts at byte 14 + 13 = 27, and byte 20 is the low byte of its size. The last
    // match wins, so earlier names are not reported.
    const auto last_name_sent = [] {
        std::string value;
        for (const Bytes& sent : test::recorded_frames()) {
            if (sent[8] == kService && sent[2] == 0) value.assign(&sent[27], &sent[27] + sent[20]);
        }
        return value;
    };
    const auto rename = [&](const char* text) {
        device_name_set(name.get(), text);
        vesk_delay_ms(500);
    };
    vesk_delay_ms(500);
    receive(frame(kSystem, kResponse, 1, 0));
    rename("Before Init ends");
    // The service's Init carries the old name, 11 characters filled up to 21 bytes. The new one
    // has to wait until that Init is answered.
    EXPECT_EQ(last_name_sent(), "KELMO Strip" + std::string(10, '\0'));

    // Two empty records, for characteristics 0 and 1: 4 + 2 * 9 = 22 bytes. This ends the
    // service's Init and lets the waiting name go out.
    receive(frame(kService, kResponse, 1, 0,
                  {2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}));
    // The name just sent is unconfirmed, so neither of these two goes out yet. The later replaces
    // the earlier, and a single confirmation brings out the latest.
    rename("Skipped");
    rename("Twenty characters...");
    EXPECT_EQ(last_name_sent(), std::string("Before Init ends") + '\0');
    receive(frame(kService, kResponse, 4, 0, record(0, kResponse)));
    EXPECT_EQ(last_name_sent(), std::string("Twenty characters...") + '\0');
    // Other services have not answered their Init, so the status is not Ready yet.
    EXPECT_EQ(ble_get_last_status(ble), BleServiceStatusReset);

    Bytes refusal = frame(kService, kResponse, 1, 3);
    refusal[0] = false;
    receive(refusal);
    EXPECT_TRUE(test::contains(test::log(), "Battery Service - Error, frame_type: 2, cmd: 1"));
    EXPECT_EQ(ble_get_last_status(ble), BleServiceStatusError);
}

FIRMWARE_TEST_WITH(Ble, AStatusReportDoesNotCancelTheInitialisation,
                   test::record_channel<kChannel>) {
    start_ble();
    vesk_delay_ms(500);
    receive(frame(kSystem, kRequest, 6, 0, Bytes{BleServiceStatusInitialization} + Bytes(18)));
    // The second answer is a repeat and must not start the services' Inits again: one frame for
    // the system and six for the services make 7.
    for (int repeat = 0; repeat < 2; ++repeat) receive(frame(kSystem, kResponse, 1, 0));
    EXPECT_EQ(test::recorded_frames().size(), 7U) << "the system's Init, and each service's";
}

FIRMWARE_TEST(Ble, StaysResponsiveWhileTheRelayFindsNoServer) {
    Ble* const ble = start_ready_ble();
    ASSERT_TRUE(ble_start(ble));
    for (int write = 0; write < 100; ++write) {
        receive(frame(kService, kRequest, 4, 4, record(0, kRequest, Bytes(237, 'x'))));
    }
    EXPECT_TRUE(test::contains(test::log(), "Session reset due to error, pause for 500 ms"));
    // If the writes above had left the BLE thread stuck behind the relay, this call would have to
    // wait for it too.
    EXPECT_LT(test::time_of([&] { EXPECT_TRUE(ble_stop(ble)); }), 2_s);
}

TEST(BleHttpRequestFollower, KnowsWhetherTheCentralHasLeftARequestUnfinished) {
    const std::string post = "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\n";
    // With a body of 3 bytes, "ab" leaves the request open and "abc" closes it. "GET /a" after
    // that opens the next one, while blank lines do not. The cut at 30 falls inside the header's
    // name, 12 characters after the 18 of the request line.
    const struct {
        std::vector<std::string> writes;
        bool is_unfinished;
    } cases[] = {
        {{"GET /a HTTP/1.1\r\n\r\n"}, false},
        {{"GET /a HTTP/1.1\r\n\r"}, true},
        {{"GET /a HTTP/1.1\r\n\r", "\n"}, false},
        {{"GET /a HT", "TP/1.1\r", "\n", "\r\n"}, false},
        {{post + "ab"}, true},
        {{post + "ab", "c"}, false},
        {{"POST /a HTTP/1.1\r\ncontent-length:3\r\n\r\nabc"}, false},
        {{post + "abcGET /a"}, true},
        {{post + "abc\r\n", "\r\n"}, false},
        {{post.substr(0, 30), post.substr(30) + "abc"}, false},
        {{"POST /a HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", std::string(9999, 'x')}, true},
        // What cannot be followed counts as finished; the server decides.
        {{"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}, false},
        {{"POST /a HTTP/1.1\r\nContent-Length: many\r\n\r\n"}, false},
        {{"GET /" + std::string(20000, 'a')}, false},
    };
    for (const auto& [writes, is_unfinished] : cases) {
        BleHttpRequestFollower follower;
        for (const std::string& bytes : writes) follower.take(bytes);
        EXPECT_EQ(follower.is_unfinished(), is_unfinished) << writes.front();
        // A reset has to forget a half-read request as well, whichever state the writes ended in.
        follower.reset();
        EXPECT_FALSE(follower.is_unfinished());
    }
}

} // namespace
