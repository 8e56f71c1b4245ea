#include "applications/services/status_lights/status_lights.h"

#include "tests/support/link.h"

namespace {

using Fault = sim::coprocessor::Chip::Fault;

StatusLights* start_lights() {
    test::start_link();
    test::start_service(status_lights_srv, "status_lights");
    return vesk::Record<StatusLights>{"status_lights"}.get();
}

FIRMWARE_TEST_WITH(StatusLights, SendsCommandsUntilTheLinkFails,
                   test::record_channel<IntercomChannelIdStatusLights>) {
    StatusLights* lights = start_lights();
    EXPECT_EQ(status_lights_set_brightness(lights, {150}), StatusLightsStatusOk);
    EXPECT_EQ(status_lights_run_preset(lights, StatusLightsPresetBlink,
                                       {.b = 1, .g = 2, .r = 3, .a = 255}),
              StatusLightsStatusOk);
    vesk_delay_ms(5);
    test::set_link_fault(Fault::BadCrc);
    vesk_delay_ms(5);
    EXPECT_EQ(status_lights_set_brightness(lights, {10}), StatusLightsStatusError);
    EXPECT_EQ(test::recorded_frames(),
              (std::vector<std::vector<uint8_t>>{{1, 100, 0, 0, 0, 0}, {0, 4, 1, 2, 3, 255}}));
}

FIRMWARE_TEST(StatusLights, AnswersAtOnceWhenTheLinkNeverStarted) {
    test::set_link_fault(Fault::Absent);
    StatusLights* lights = start_lights();
    const vesk::Deadline soon{100};
    EXPECT_EQ(status_lights_run_preset(lights, StatusLightsPresetOff, {}), StatusLightsStatusError);
    EXPECT_FALSE(soon.expired());
    vesk_delay_ms(5);
    EXPECT_FALSE(status_lights_api_is_locked(lights));
}

FIRMWARE_TEST(StatusLights, AnswersAtOnceWhenTheLinkStalledBeforeItsChannelWasOpen) {
    Intercom* intercom = test::start_link();
    vesk_delay_ms(10);
    test::set_link_fault(Fault::Stalled);
    // This announcement never leaves, and the service's own waits behind it.
    intercom_channel_open(intercom, IntercomChannelIdDebug, nullptr, nullptr);
    test::start_service(status_lights_srv, "status_lights");
    test::wait_until([&] { return test::link_status(intercom) == IntercomStatusErrorTimeout; });

    const vesk::Record<StatusLights> lights{"status_lights"};
    EXPECT_EQ(status_lights_set_brightness(lights.get(), {10}), StatusLightsStatusError);
}

} // namespace
