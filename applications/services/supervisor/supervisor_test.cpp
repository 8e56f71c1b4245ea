/*
 * Runs the supervisor with the GUI and several other services on simulated hardware, and checks
 * what a user would notice: the texts on both displays, whether keys still reach the app and
 * whether the device stays awake. Each test changes the simulated battery, USB or link state,
 * waits long enough for the supervisor to notice, then reads the system layer. Those waits matter,
 * because the services run on their own threads and nothing signals that a warning has been drawn.
 */
#include "applications/services/supervisor/supervisor.h"

#include "applications/services/device_info/device_info.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/matter/matter.h"
#include "tests/support/gui.h"
#include "tests/support/link.h"
#include "tests/support/wires.h"

namespace {

using test::Texts;

void start_supervisor() {
    test::start_gui();
    test::start_service(light_sensor_srv, "light_sensor");
    test::start_service(low_power_srv, "low_power");
    test::start_service(matter_srv, "matter");
    test::start_service(js_runner_srv, "js_runner");
    test::start_service(supervisor_start, "supervisor");
    vesk_delay_ms(500);
}

// Collects the texts below the system layer's root, where the warning views live. The tests take
// an empty list to mean that no warning is shown.
Texts warning(GuiDisplayId display = GuiDisplayIdFront) {
    return test::texts(test::root(display, GuiLayerIdSystem));
}

// Puts a listener on the main layer, which lies below the warnings, and presses Back. The flag
// stays false if a higher layer consumed the key.
bool keys_reach_the_app() {
    bool reached = false;
    const auto listen = [](const InputEvent*, void* flag) {
        return *static_cast<bool*>(flag) = true;
    };
    GuiLayer* layer = gui_get_layer(test::start_gui(), GuiLayerIdMain);
    {
        // This lock ends with the inner block, before the key press, so that the GUI can deliver
        // the event while the test waits.
        const GuiLock lock;
        gui_layer_add_input_callback(layer, listen, &reached);
    }
    test::press({InputKeyBack});
    const GuiLock lock;
    // The listener writes to a local variable, so it has to be gone before the function returns.
    gui_layer_remove_input_callback(layer, listen);
    return reached;
}

FIRMWARE_TEST(Supervisor, CountsDownForABatteryThatWasFlatBeforeItStarted) {
    test::set("usb=0&battery=1");
    test::start_gui();
    vesk_delay_ms(2000);
    start_supervisor();
    EXPECT_EQ(warning(), (Texts{"Connect charger", "Power off in 00:30"}));
    // 21 of the 30 seconds have passed, which leaves 00:09.
    vesk_delay_ms(21'000);
    EXPECT_EQ(warning(GuiDisplayIdBack), (Texts{"Connect charger", "Power off in 00:09"}));
    EXPECT_TRUE(keys_reach_the_app());

    test::set("usb=1");
    // Longer than the 9 seconds that were left, so a countdown that USB power had not cancelled
    // would have run out by now.
    vesk_delay_ms(15'000);
    EXPECT_EQ(warning(), Texts{});
}

FIRMWARE_TEST(Supervisor, AWarningTakesTheKeysAndKeepsTheDeviceAwake) {
    start_supervisor();
    // The light sensor sleeps and wakes with the displays: bit 0 of its control register.
    const test::I2cProbe bus;
    const auto sensor_commands = [&] {
        vesk_delay_ms(1500);
        std::string commands;
        for (const std::string& line : bus.take()) {
            // The prefix takes up indexes 0 to 8, so line[9] is the last hex digit of the written
            // byte, and its lowest bit is bit 0 of the register. A digit of 3 counts as "wake", a
            // digit of 2 as "sleep".
            if (line.starts_with("S 52 80 0")) commands += line[9] & 1 ? "wake " : "sleep ";
        }
        return commands;
    };
    const vesk::Record<LowPower> low_power{"low_power"};
    // After these two unlocks the sensor goes to sleep, so the later "wake" shows the lock that
    // the warning itself takes.
    low_power_unlock(low_power.get());
    low_power_unlock(low_power.get());
    EXPECT_EQ(sensor_commands(), "sleep ");

    test::set("battery_present=0");
    EXPECT_EQ(sensor_commands(), "wake ");
    EXPECT_EQ(warning(), Texts{"Battery issue,\ncontact support"});
    EXPECT_FALSE(keys_reach_the_app());

    test::set("battery_present=1");
    EXPECT_EQ(sensor_commands(), "sleep ");
    EXPECT_EQ(warning(), Texts{});
    EXPECT_TRUE(keys_reach_the_app());
}

FIRMWARE_TEST(Supervisor, ALesserWarningReturnsWhenTheGreaterOneGoes) {
    start_supervisor();
    device_info_on_system_start();
    test::start_service(log_storage_srv, "log_storage");
    // Both faults are active at once. The battery warning has the lower enum value, so it hides
    // the link error until the battery is back.
    test::set_link_fault(sim::coprocessor::Chip::Fault::BadCrc);
    test::set("battery_present=0");
    vesk_delay_ms(1500);
    EXPECT_EQ(warning(), Texts{"Battery issue,\ncontact support"});

    test::set("battery_present=1");
    vesk_delay_ms(1500);
    EXPECT_EQ(warning(), Texts{"System error,\nrestart device"});
    EXPECT_EQ(warning(GuiDisplayIdBack),
              (Texts{"System error", "To restart device, hold\nBACK + START buttons"}));
}

} // namespace
