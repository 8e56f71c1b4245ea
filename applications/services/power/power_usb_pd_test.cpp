/// The sink against a scripted source, for what the well-behaved model never does.
#include "applications/services/power/power_usb_pd.h"

#include "sim/mcu/ucpd.h"
#include "tests/support/firmware_test.h"

namespace {

using Message = sim::Ucpd::Message;
using Contracts = std::vector<std::pair<uint32_t, uint32_t>>;

// All with message id 2, from a revision 3.0 source.
const Message kAccept = {0xA3, 0x05}, kPsReady = {0xA6, 0x05}, kGetSinkCap = {0xA8, 0x05};
/// 5 V 5 A, a battery, 3.3 to 11 V 3 A, and 9 V 2 A.
const Message kOffer = {0xA1, 0x45, 0xF4, 0x91, 0x01, 0x00, 0x2C, 0x91, 0x01,
                        0x4B, 0x3C, 0x21, 0xDC, 0xC0, 0xC8, 0xD0, 0x02, 0x00};
const Message kGoodCrc = {0x81, 0x04};

struct Source : sim::Part {
    Source() {
        port.connect({[this](const Message& message) { heard.push_back(message); }, [] {}});
    }

    sim::Ucpd& port = sim::get<sim::Ucpd>();
    std::vector<Message> heard;
};

void add_source() {
    sim::add<Source>();
}

struct Rig {
    explicit Rig(platform::ucpd::CcState cc = {.cc2 = 2}) {
        // Until the board's own source has given up on the sink.
        vesk_delay_ms(10'000);
        act([&] { source.port.set_cc(cc); });
        sink.power_usb_pd_start();
    }

    /// Runs `action` on the board and then the sink for a while; returns what the sink sent.
    std::vector<Message> act(const std::function<void()>& action, uint32_t ms = 30) {
        const size_t before = source.heard.size();
        {
            const sim::Access access;
            action();
        }
        vesk::LoopTimer end{loop, VeskEventLoopTimerTypeOnce, [this] { loop.stop(); }};
        end.start(ms);
        loop.run();
        return {source.heard.begin() + before, source.heard.end()};
    }

    std::vector<Message> say(const Message& message) {
        return act([&] { source.port.receive(message); });
    }

    Source& source = sim::get<Source>();
    vesk::EventLoop loop;
    Contracts contracts;
    PowerUsbPd sink{loop, [this](uint32_t mv, uint32_t ma) { contracts.emplace_back(mv, ma); }};
};

FIRMWARE_TEST_WITH(PdSink, AnswersEachMessageAsTheStandardHasIt, add_source) {
    const struct {
        const char* name;
        Message message;
        std::vector<Message> answers;
    } cases[] = {
        {"offer", kOffer, {kGoodCrc, {0x82, 0x10, 0x2C, 0xB1, 0x04, 0x13}}},
        {"acknowledgement", {0xA1, 0x01}, {}},
        {"question",
         kGetSinkCap,
         {kGoodCrc, {0x84, 0x22, 0x2C, 0x91, 0x01, 0x04, 0x2C, 0xD1, 0x02, 0x04}}},
        {"role swap", {0xA9, 0x05}, {kGoodCrc, {0x90, 0x02}}},
        {"role swap in revision 2.0", {0x69, 0x05}, {{0x41, 0x04}, {0x44, 0x02}}},
        {"from a sink", {0xA8, 0x04}, {}},
    };
    Rig rig;
    rig.act([] {});
    for (const auto& [name, message, answers] : cases) EXPECT_EQ(rig.say(message), answers) << name;
    EXPECT_EQ(rig.act([&] { rig.source.port.receive(kGetSinkCap, true); }).size(), 0U);
}

FIRMWARE_TEST_WITH(PdSink, ReportsOnlyContractsThatItAskedFor, add_source) {
    Rig rig;
    rig.act([] {});
    rig.say(kPsReady);
    rig.say(kOffer);
    const struct {
        uint32_t millivolts, milliamps, supply;
    } requests[] = {{9000, 0, 4}, {9000, 2500, 3}, {12'000, 0, 3}};
    for (const auto& [millivolts, milliamps, supply] : requests) {
        rig.sink.pd_send_request(millivolts, milliamps);
        rig.act([] {});
        rig.say(kAccept);
        EXPECT_EQ(rig.sink.power_usb_pd_get_capabilities().cap_id_current, supply);
        if (millivolts == 9000) rig.say(kPsReady);
    }
    rig.act([&] { rig.source.port.receive_hard_reset(); });
    rig.say(kPsReady);
    EXPECT_EQ(rig.contracts, (Contracts{{5000, 1500}, {9000, 2000}, {9000, 2500}}));
}

FIRMWARE_TEST_WITH(PdSink, SurvivesABusyLine, add_source) {
    Rig rig;
    rig.act([&] { rig.source.port.jam(2); });
    EXPECT_EQ(rig.say(kOffer).size(), 0U);
    EXPECT_EQ(rig.say(kOffer).size(), 2U);

    // A message that ends while a request is going out is left for the source to repeat.
    rig.sink.pd_send_request(9000, 0);
    EXPECT_EQ(rig.say(kGetSinkCap), (std::vector<Message>{{0x82, 0x10, 0xC8, 0x20, 0x03, 0x43}}));
}

FIRMWARE_TEST_WITH(PdSink, StartsWithNothingAttachedAndFollowsTheCable, add_source) {
    Rig rig{{}};
    for (const platform::ucpd::CcState cc :
         {platform::ucpd::CcState{3, 0}, {1, 0}, {3, 3}, {0, 2}}) {
        rig.act([&] { rig.source.port.set_cc(cc); }, 600);
    }
    EXPECT_EQ(rig.contracts, (Contracts{{5000, 500}, {5000, 3000}, {5000, 500}, {5000, 1500}}));
}

} // namespace
