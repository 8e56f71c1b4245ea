#include "applications/services/power/power.h"

#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/nvm.h"

namespace {

using Events = std::vector<PowerEventType>;

struct Rig {
    explicit Rig(const char* switches) {
        test::set(switches);
        test::start_storage();
        test::start_service(power_srv_app, "power_srv");
        power = vesk::Record<Power>{"power"}.get();
        subscription =
            vesk::subscribe<PowerEvent>(power_get_pubsub(power), [this](PowerEvent event) {
                if (event.type != PowerEventChargeAmountUpdate) events.push_back(event.type);
            });
    }

    /// What is announced within `seconds` of flipping the switches.
    Events after(const char* switches, uint32_t seconds) {
        events.clear();
        test::set(switches);
        vesk_delay_ms(seconds * 1000);
        return events;
    }

    PowerInfo info() const {
        PowerInfo info;
        power_get_info(power, &info);
        return info;
    }

    Power* power = nullptr;
    Events events;
    vesk::Subscription subscription;
};

FIRMWARE_TEST(Power, AnnouncesEachChangeOnce) {
    Rig rig{"usb=0&battery=20"};
    EXPECT_EQ(rig.after("usb=0", 3), Events{});
    EXPECT_EQ(rig.info().charge, 20);
    EXPECT_EQ(rig.after("battery=10", 90),
              (Events{PowerEventBatteryNormalStop, PowerEventBatteryLowStart}));
    EXPECT_EQ(rig.after("battery=1", 60),
              (Events{PowerEventBatteryLowStop, PowerEventBatteryCriticalStart}));
    EXPECT_EQ(rig.after("usb=1", 3),
              (Events{PowerEventUsbConnectionStateUpdate, PowerEventChargingStateUpdate,
                      PowerEventBatteryCriticalStop, PowerEventBatteryNormalStart}));
    EXPECT_FALSE(power_off(rig.power));
    EXPECT_EQ(rig.after("charger=absent", 3), Events{});
    EXPECT_EQ(rig.after("charger=ok&battery_present=0", 1).at(0), PowerEventBatteryNotPresent);
}

FIRMWARE_TEST(Power, APlugChangeThatTheTickSeesFirstIsAnnouncedToo) {
    Rig rig{"usb=1&battery=100"};
    rig.after("usb=1", 2);
    // The interrupt finds the charger deaf, so only the tick can notice.
    test::set("charger=absent&usb=0");
    vesk_delay_ms(10);
    EXPECT_EQ(rig.after("charger=ok", 2), Events{PowerEventUsbConnectionStateUpdate});
}

FIRMWARE_TEST(Power, LiftingTheLimitUndoesOnlyWhatTheLimitDid) {
    Rig rig{"usb=1&battery=85"};
    const auto charges_with_limit = [&](uint32_t limit) {
        power_set_charge_limit(rig.power, limit);
        vesk_delay_ms(1100);
        return rig.info().is_charging;
    };
    EXPECT_TRUE(charges_with_limit(100));
    EXPECT_FALSE(charges_with_limit(80));
    EXPECT_TRUE(charges_with_limit(100));
    power_charge_enable(rig.power, false);
    EXPECT_FALSE(charges_with_limit(80));
    EXPECT_FALSE(charges_with_limit(100));
}

FIRMWARE_TEST(Power, ShippingModeWaitsForTheCableToGo) {
    vesk_hal_nvm_set_flag(VeskHalNvmFlagRebootIntoShippingMode);
    Rig rig{"usb=1"};
    EXPECT_FALSE(vesk_hal_nvm_is_flag_set(VeskHalNvmFlagRebootIntoShippingMode));
    vesk_delay_ms(3000);
    EXPECT_CRASH(rig.after("usb=0", 2), "Entering shipping mode...");
}

} // namespace
