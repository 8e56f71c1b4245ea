/*
 * Checks the knobs against a real settings file: what the getters return before and after loading,
 * how bad or absent values are treated, and that saving works on a card whose folders are gone.
 */
#include "applications/services/sysctl/sysctl.h"

#include "lib/korvel/commands.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/nvm.h"

constinit const std::span<const KorvelInternalCommandApplication> KORVEL_CLI_COMMANDS{};

FIRMWARE_TEST(Sysctl, OnlyTheOverlayModeWaitsForTheFile) {
    Storage* storage = test::start_storage();
    storage_simply_mkpath(storage, "/ext/apps_data/sysctl");
    // The access log level of 4 is above the maximum of 3, and `debug_enabled` is left out, so
    // both have to fall back to their defaults.
    storage_write_file(storage, "/ext/apps_data/sysctl/settings.json", R"({"version": 1, "values":
        {"cli_wifi_enabled": true, "websrv_accesslog_level": 4, "ui_debug_mode": 2}})");
    vesk_hal_nvm_set_flag(VeskHalNvmFlagDebug);
    vesk::start_detached("Hook thread", 2048, [] {
        // Delays the load so that the first getter below runs before it and the second one has to
        // wait.
        vesk_delay_tick(50);
        sysctl_on_system_start();
    });

    EXPECT_FALSE(sysctl_get_cli_wifi_enabled());
    // Blocks until the hook thread has created the record, which happens after the knobs are
    // stored. That is why the next getter sees the value from the file.
    EXPECT_EQ(sysctl_get_ui_debug_mode(), 2);
    EXPECT_TRUE(sysctl_get_cli_wifi_enabled());
    EXPECT_EQ(sysctl_get_websrv_accesslog_level(), 0) << "out of range";
    EXPECT_TRUE(vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)) << "the file does not say";
}

FIRMWARE_TEST(Sysctl, AKnobIsSavedOnACardWithoutItsFolders) {
    Storage* storage = test::start_storage();
    // Removes the parent folder as well, so the load has to create the whole path.
    ASSERT_TRUE(storage_simply_remove_recursive(storage, "/ext/apps_data"));
    sysctl_on_system_start();
    EXPECT_TRUE(sysctl_set_websrv_accesslog_level(3));
    EXPECT_TRUE(test::contains(
        storage_read_file(storage, "/ext/apps_data/sysctl/settings.json", 200).value_or(""),
        "\"websrv_accesslog_level\":\t3"));
}
