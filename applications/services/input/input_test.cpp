#include "applications/services/input/input.h"

#include "tests/support/link.h"

namespace {

/// The service on a running link, with its events as text.
struct Rig {
    Rig() {
        vesk_delay_ms(50);
        take();
    }

    static Input* start() {
        test::start_link();
        test::start_service(input_srv, "input");
        return vesk::Record<Input>{"input"}.get();
    }

    std::string take() {
        vesk_delay_tick(2);
        return std::exchange(events, {});
    }

    InputSwitchPosition position() const {
        return vesk::value_of<InputSwitchPosition>(input_get_switch_pos(input));
    }

    Input* input = start();
    std::string events;
    std::vector<InputEvent> raw;
    std::vector<uint32_t> ticks;
    vesk::Subscription subscription = vesk::subscribe<InputEvent>(
        vesk::Record<VeskPubSub>{"input_events"}.get(), [this](const InputEvent& event) {
            events += vesk::format("%s:%s ", input_get_key_name(event.key) + strlen("InputKey"),
                                   input_get_type_name(event.type) + strlen("InputType"));
            raw.push_back(event);
            ticks.push_back(vesk_get_tick());
        });
};

FIRMWARE_TEST(Input, AHeldKeyGivesLongAndRepeatsOnTime) {
    Rig rig;
    const size_t first = rig.raw.size();
    test::send_from_coprocessor(IntercomChannelIdInput, {0, 0, 1, 0});
    vesk_delay_ms(700);
    test::send_from_coprocessor(IntercomChannelIdInput, {0, 0, 1, 1});
    ASSERT_EQ(rig.take(), "Back:Press Back:Long Back:Repeat Back:Repeat Back:Release ");
    for (const size_t i : {1, 2, 3}) {
        EXPECT_NEAR(rig.ticks[first + i] - rig.ticks[first], 150 + 150 * i, 1);
    }
    EXPECT_EQ(rig.raw.back().sequence_number, rig.raw[first].sequence_number);

    input_key_press(rig.input, InputKeyBack);
    vesk_delay_ms(290);
    input_key_release(rig.input, InputKeyBack);
    EXPECT_EQ(rig.take(), "Back:Press Back:Short Back:Release ");
    EXPECT_EQ(rig.raw.back().sequence_number, rig.raw[first].sequence_number + 1);
}

FIRMWARE_TEST(Input, DecodesReportsAndIgnoresWhatIsNone) {
    const struct {
        std::vector<uint8_t> report;
        const char* events;
    } cases[] = {
        {{2, 0, 5, 0}, "Up:Press Up:Short Up:Release "},
        {{2, 0, 0xFD, 0xFF}, "Down:Press Down:Short Down:Release "},
        {{2, 0, 0, 0}, "Down:Press Down:Short Down:Release "},
        {{1, 0, 3, 0}, "Apps:Press Apps:Short Apps:Release "},
        {{0, 0, 2, 7}, "Start:Short Start:Release "},
        {{0, 0, 3, 0}, ""},
        {{1, 0, 5, 0}, ""},
        {{3, 0, 0, 0}, ""},
        {{0, 0, 0}, ""},
    };
    Rig rig;
    for (const auto& [report, events] : cases) {
        test::send_from_coprocessor(IntercomChannelIdInput, report);
        EXPECT_EQ(rig.take(), events);
    }
    vesk_delay_ms(2000);
    EXPECT_EQ(rig.position(), InputSwitchPositionApps);
}

FIRMWARE_TEST(Input, ReportsThatArriveTogetherEndAsTheLastOneSaid) {
    Rig rig;
    vesk_thread_set_current_priority(VeskThreadPriorityHigh);
    input_key_toggle(rig.input, InputKeySettings);
    input_key_toggle(rig.input, InputKeyOff);
    input_key_press(rig.input, InputKeyOk);
    rig.take();
    EXPECT_EQ(rig.position(), InputSwitchPositionOff);

    input_key_release(rig.input, InputKeyOk);
    input_key_press(rig.input, InputKeyOk);
    vesk_delay_ms(310);
    EXPECT_EQ(rig.take(), "Ok:Short Ok:Release Ok:Press Ok:Long ");
}

FIRMWARE_TEST_WITH(Input, TheSwitchDefaultsToKelmo, test::record_channel<IntercomChannelIdInput>) {
    Rig rig;
    vesk_delay_ms(1400);
    EXPECT_EQ(rig.position(), InputSwitchPositionMAX);
    vesk_delay_ms(100);
    EXPECT_EQ(rig.position(), InputSwitchPositionKelmo);
}

} // namespace
