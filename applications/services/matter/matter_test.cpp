#include "applications/services/matter/matter.h"

#include "applications/services/matter/matter_certification.h"
#include "tests/support/card.h"
#include "tests/support/link.h"
#include "tests/support/wires.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace sim::literals;

constexpr uint8_t kChannel = 8;

void report(Bytes frame) {
    frame.resize(538);
    test::send_from_coprocessor(kChannel, frame);
}

Matter* start_matter() {
    test::start_storage();
    test::start_link();
    test::start_service(matter_srv, "matter");
    Matter* const matter = vesk::Record<Matter>{"matter"}.get();
    vesk_delay_ms(100);
    return matter;
}

MatterSwitchState switch_state(Matter* matter) {
    return vesk::value_of<MatterSwitchState>(matter_get_switch_state(matter));
}

FIRMWARE_TEST_WITH(Matter, SendsAtMost511BytesOfTheDeclaration, test::record_channel<kChannel>) {
    storage_write_file(test::start_storage(), "/ext/apps_assets/matter/cd-production.der",
                       std::string(600, 'c'));
    start_matter();
    ASSERT_EQ(test::recorded_frames().size(), 1U);
    const Bytes& frame = test::recorded_frames()[0];
    ASSERT_EQ(frame.size(), 538U);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[3], '0' + frame[2]) << "the version's number begins its text";
    Bytes tail(2, 0);
    tail.insert(tail.end(), 511, 'c');
    tail.insert(tail.end(), {0, 0xFF, 0x01});
    EXPECT_EQ(Bytes(frame.begin() + 22, frame.end()), tail);
}

FIRMWARE_TEST(Matter, FallsBackOnlyToLaterCertificationTypes) {
    Storage* const storage = test::start_storage();
    ASSERT_EQ(matter_certification_set_config(MatterCertificationTypeDevelopment), MatterStatusOk);
    const auto types = [] {
        MatterCertificationConfig config;
        matter_certification_read_config(&config);
        return std::pair<int, int>{config.wanted, config.actual};
    };
    EXPECT_EQ(types(), std::pair(1, 1));
    storage_write_file(storage, "/ext/apps_assets/matter/cd-dev.der", "");
    EXPECT_EQ(types(), std::pair(1, 2));
    storage_common_remove(storage, "/ext/apps_assets/matter/cd-certification.der");
    EXPECT_EQ(types(), std::pair(1, 3));
    storage_write_file(storage, "/ext/apps_data/matter/cd_selection.txt", "dev\n");
    EXPECT_EQ(types(), std::pair(3, 0));
}

FIRMWARE_TEST_WITH(Matter, SendsASwitchRequestUnlessItWouldChangeNothing,
                   test::record_channel<kChannel>) {
    Matter* const matter = start_matter();
    const auto is_sent = [&](MatterSwitchState state) {
        const size_t before = test::recorded_frames().size();
        matter_set_switch_state(matter, state);
        vesk_delay_ms(10);
        return test::recorded_frames().size() > before &&
               test::recorded_frames().back()[2] == state;
    };
    report({1});
    EXPECT_TRUE(is_sent(MatterSwitchStateOff));
    EXPECT_EQ(switch_state(matter), MatterSwitchStateUnknown);
    report({2, 0, MatterSwitchStateOff});
    EXPECT_FALSE(is_sent(MatterSwitchStateOff));

    // Each request overtakes the answer to the one before.
    EXPECT_TRUE(is_sent(MatterSwitchStateOn));
    EXPECT_TRUE(is_sent(MatterSwitchStateOff));
    report({2, 0, MatterSwitchStateOn});
    EXPECT_TRUE(is_sent(MatterSwitchStateOn));

    report({2, 0, 3});
    EXPECT_EQ(switch_state(matter), MatterSwitchStateOn);
}

FIRMWARE_TEST_WITH(Matter, WaitsForThePairingCodesThroughOtherReports,
                   test::record_channel<kChannel>) {
    Matter* const matter = start_matter();
    report({1});
    MatterCommissioningInfo info;
    const auto result_after = [&](std::vector<Bytes> frames) {
        MatterStatus status;
        vesk::Thread caller{"Caller", 1024,
                            [&] { status = matter_enable_commissioning(matter, &info); }};
        caller.start();
        vesk_delay_ms(10);
        for (const Bytes& frame : frames) report(frame);
        caller.join();
        return status;
    };
    EXPECT_EQ(result_after({{1}}), MatterStatusError);
    EXPECT_EQ(result_after({{6, 0, false}}), MatterStatusUnprovisioned);
    EXPECT_NEAR(test::time_of([&] { EXPECT_EQ(result_after({}), MatterStatusTimeout); }), 5_s,
                50_ms);

    Bytes unterminated_codes(538, 'x');
    unterminated_codes[0] = 6;
    EXPECT_EQ(result_after({{7, 0, 2}, {7, 0, 4}, {8, 0, 3}, unterminated_codes}), MatterStatusOk);
    EXPECT_EQ(info.qr_code, std::string(255, 'x'));
    EXPECT_EQ(info.manual_code, std::string(26, 'x'));

    MatterCommissionedFabrics fabrics;
    matter_get_commissioned_fabrics(matter, &fabrics);
    EXPECT_EQ(fabrics.count, 3U);
    EXPECT_EQ(fabrics.last_status, MatterCommissioningStatusComplete);
    EXPECT_GT(fabrics.last_status_at, 1'700'000'000'000);
}

FIRMWARE_TEST(Matter, AnswersWithoutALink) {
    test::set_link_fault(sim::coprocessor::Chip::Fault::Absent);
    Matter* const matter = start_matter();
    MatterCommissioningInfo info;
    EXPECT_EQ(matter_enable_commissioning(matter, &info), MatterStatusError);
    EXPECT_EQ(switch_state(matter), MatterSwitchStateUnknown);
}

} // namespace
