/*
 * Runs the brightness service against simulated light and display hardware, and checks that an
 * override pins the back display while the effective brightness follows the light.
 */
#include "applications/services/brightness_control/brightness_control.h"

#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/status_lights/status_lights.h"
#include "sim/chips/ssd1320.h"
#include "tests/support/gui.h"
#include "tests/support/wires.h"

namespace {

FIRMWARE_TEST(Brightness, AnOverrideHoldsOneModuleWhileTheLightChanges) {
    test::set("lux=1");
    test::start_gui();
    test::start_service(status_lights_srv, "status_lights");
    test::start_service(light_sensor_srv, "light_sensor");
    test::start_service(brightness_control_srv, "brightness_control");
    const vesk::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    const auto state = [&] {
        return vesk::value_of<BrightnessControlState>(brightness_control_get_state(control.get()));
    };
    EXPECT_EQ(state().brightness_setting, 50);

    brightness_control_set_brightness_override(control.get(), BrightnessControlModuleBackDisplay,
                                               50);
    test::set("lux=20000");
    EXPECT_TRUE(test::wait_until([&] { return state().effective_brightness == 100; }));
    // The override of 50 on the back display's curve: 1 + 70 * (e^0.5 - 1) / (e - 1) is about
    // 27.4, hence 27.
    EXPECT_EQ(sim::oled::contrast(), 27);
    brightness_control_reset_brightness_override(control.get(), BrightnessControlModuleBackDisplay);
    test::settle();
    // With the override gone, the display takes up the effective 100, which is the top of its
    // curve.
    EXPECT_EQ(sim::oled::contrast(), 71);
}

} // namespace
