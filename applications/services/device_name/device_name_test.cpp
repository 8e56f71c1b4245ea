/*
 * Checks the naming rules by themselves, then the running service: what it stores, what its
 * observers hear and what a failed save leaves unchanged.
 */
#include "lib/device_name/device_name.h"

#include "tests/support/wifi.h"

namespace {

TEST(DeviceName, IsValidatedInAFixedOrder) {
    // Names that break two rules pin down the order. 25 letters and a "~" are too long as well,
    // yet the illegal character is reported; 25 spaces count as only spaces, not as too long.
    const std::pair<std::string, DeviceNameError> cases[] = {
        {"Kitchen desk", DeviceNameErrorNone},
        {R"("!()-_=+;:,.?'|@#$%^)", DeviceNameErrorNone},
        {R"(&*[]{}/\<>)", DeviceNameErrorNone},
        {"", DeviceNameErrorEmpty},
        {std::string(21, 'a'), DeviceNameErrorTooLong},
        {std::string(25, ' '), DeviceNameErrorOnlySpaces},
        {std::string(25, 'a') + "~", DeviceNameErrorIllegalChar},
        {"a`b", DeviceNameErrorIllegalChar},
        {"a\tb", DeviceNameErrorIllegalChar},
        {"Café", DeviceNameErrorIllegalChar},
    };
    for (const auto& [name, error] : cases) {
        EXPECT_EQ(device_name_validate(name.c_str()), error) << name;
    }
}

FIRMWARE_TEST(DeviceName, ChangesOnlyOnceItIsSaved) {
    Storage* storage = test::start_storage();
    test::start_wifi();
    const vesk::Record<DeviceName> service{"device_name"};
    std::vector<std::string> announced;
    // The observer hears the current name at once, which is why the default heads the list at the
    // end.
    const auto watch = vesk::observe<DeviceNameInfo>(
        device_name_get_state(service.get()),
        [&](const DeviceNameInfo& info) { announced.push_back(info.name); });

    EXPECT_EQ(device_name_set(service.get(), "Kitchen desk"), DeviceNameErrorNone);
    EXPECT_EQ(device_name_set(service.get(), "Desk~1"), DeviceNameErrorIllegalChar);
    // The service's own /data folder is found here under its name in /ext/apps_data.
    const auto saved = storage_read_file(storage, "/ext/apps_data/device_name/settings.json", 200);
    EXPECT_TRUE(test::contains(saved.value_or(""), "Kitchen desk"));

    // With the card unmounted the save fails, so "Hall" must not reach the observer.
    storage_sd_unmount(storage, "/ext");
    EXPECT_EQ(device_name_set(service.get(), "Hall"), DeviceNameErrorSaveFailed);
    EXPECT_EQ(announced, (std::vector<std::string>{"KELMO Strip", "Kitchen desk"}));
}

} // namespace
