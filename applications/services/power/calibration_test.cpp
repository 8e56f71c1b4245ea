#include "applications/services/power/battery_model.h"
#include "lib/bytes/bytes.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

namespace {

constexpr char kPath[] = "/ext/test.bat_cal";

/// With one curve of five points: 3000, 3400, 3500, 3900 and 4200 mV.
std::string calibration(uint8_t version, uint16_t range, uint16_t points, uint16_t curves) {
    uint8_t bytes[25];
    ByteWriter file{bytes};
    file.text("qvtrcal", 7).u8(version).u16(5).u16(range).u16(points).u16(curves);
    file.u16(3000).u16(3400).u8(100).u16(3900).u16(4200);
    return std::string{text_view(bytes)};
}

FIRMWARE_TEST(Calibration, LoadsASoundFileAndRefusesTheRest) {
    Storage* storage = test::start_storage();
    const std::string sound = calibration(0, 1000, 5, 1);
    storage_write_file(storage, kPath, sound);
    const auto cal = power_load_bat_calibration(kPath);
    ASSERT_TRUE(cal);
    EXPECT_EQ(power_get_battery_charge(cal.get(), 3520, -400), 50);

    const std::pair<std::string, const char*> cases[] = {
        {sound.substr(0, 15), "Incomplete header"},
        {"Q" + sound.substr(1), "Signature mismatch"},
        {calibration(1, 1000, 5, 1), "declares 1, we only support 0"},
        {calibration(0, 0, 5, 1), "Unusable"},
        {calibration(0, 1000, 3, 1), "Unusable"},
        {calibration(0, 1000, 5, 0), "Unusable"},
        {sound.substr(0, 24), "Incomplete curves"},
        {calibration(0, 1000, 65535, 65535), "Incomplete curves"},
    };
    for (const auto& [content, complaint] : cases) {
        storage_write_file(storage, kPath, content);
        test::clear_log();
        EXPECT_FALSE(power_load_bat_calibration(kPath));
        EXPECT_TRUE(test::contains(test::log(), complaint));
    }

    storage_write_file(storage, kPath, calibration(0, 1000, 996, 3000));
    ScopedFile{storage, kPath, FSAM_WRITE}.seek(4'000'000);
    EXPECT_FALSE(power_load_bat_calibration(kPath));
    EXPECT_TRUE(test::contains(test::log(), "too large"));
}

} // namespace
