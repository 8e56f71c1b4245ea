/// The OTP area, and the identity that is read from it.
#include <map>

#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "platform/flash.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/info.h"
#include "vesk_hal/version.h"

namespace {

constexpr uint32_t kOtp = 0x0BFA0000;

bool program(VeskHalFlashOtpBlock block, const std::string& hex) {
    std::vector<uint8_t> bytes(hex.size() / 2);
    hex_chars_to_uint8(hex, bytes.data());
    return vesk_hal_flash_otp_program(block, bytes.data(), bytes.size());
}

/// The final property is also filed under "last".
std::map<std::string, std::string> properties() {
    std::map<std::string, std::string> found;
    vesk_hal_info_get(
        [](const char* key, const char* value, bool last, void* context) {
            auto& map = *static_cast<decltype(found)*>(context);
            map[key] = value;
            if (last) map["last"] += key;
        },
        '_', &found);
    return found;
}

FIRMWARE_TEST(Otp, IsWrittenOnceInPaddedQuadWords) {
    EXPECT_TRUE(program(VeskHalOtpBlockOtp2, std::string(40, '5')));
    EXPECT_FALSE(program(VeskHalOtpBlockOtp2, "00"));
    EXPECT_EQ(hex_bytes_to_string(vesk_hal_flash_otp_get_block(VeskHalOtpBlockOtp2)),
              std::string(40, '5') + std::string(216, 'f'));

    // Its first word is still erased, but the quad word has been used.
    EXPECT_TRUE(program(VeskHalOtpBlockOtp3, "ffffffff00"));
    EXPECT_FALSE(program(VeskHalOtpBlockOtp3, "13"));
}

FIRMWARE_TEST(Otp, ABadRangeOrAFailingFlashIsFatal) {
    const uint8_t data[32] = {};
    EXPECT_CRASH(vesk_hal_flash_program_otp_block(kOtp + 8, data, 4), "vesk_check failed");
    EXPECT_CRASH(vesk_hal_flash_program_otp_block(kOtp + 0x1F0, data, 32), "vesk_check failed");
    for (const char* fault : {"flash=busy", "flash=error"}) {
        test::set(fault);
        EXPECT_CRASH(vesk_hal_flash_program_otp_block(kOtp, data, 4), "vesk_check failed");
    }
}

FIRMWARE_TEST(Identity, WithoutValidBlocksComesFromTheChipAndTheBuild) {
    ASSERT_TRUE(program(VeskHalOtpBlockOtp1, "13370201"));
    ASSERT_TRUE(program(VeskHalOtpBlockOtp2, "37130201"));
    vesk_hal_version_init();

    const auto id = platform::flash::unique_id();
    auto info = properties();
    EXPECT_EQ(info["u5_hardware_uid"], hex_bytes_to_string(std::vector(id.rbegin(), id.rend())));
    EXPECT_EQ(info["u5_usb_mac"], vesk::format("02:4b:53:%02x:%02x:%02x", id[2], id[0], id[6]));
    EXPECT_EQ(info["u5_otp1_valid"] + info["u5_otp2_valid"], "falsefalse");
    EXPECT_EQ(info["u5_otp1_model"], "Unknown");
    EXPECT_EQ(info["u5_otp1_version_code"], "Unknown");
    EXPECT_EQ(info["u5_otp1_target"], "0");
    EXPECT_EQ(vesk_hal_version_get_hw_target(), version_get_target(nullptr));
    EXPECT_EQ(info["u5_otp3_pubkey"], "null");
    EXPECT_EQ(info["last"], "u5_otp4_otp2_sig");
    EXPECT_EQ(info.size(), 31U + 1);
}

FIRMWARE_TEST(Identity, ProgrammedBlocksShowFromTheNextStart) {
    const std::string uid(24, '1');
    const std::string key(112, 'a');
    const std::string first(112, 'b');
    const std::string second(112, 'c');
    ASSERT_TRUE(program(VeskHalOtpBlockOtp1, "13370109"
                                             "000000f0"
                                             "0a0b0c0d0e0f"
                                             "4b532d312d455531"
                                             "01020304"));
    ASSERT_TRUE(program(VeskHalOtpBlockOtp2, "13370201"
                                             "39300000"
                                             "0107"));
    ASSERT_TRUE(program(VeskHalOtpBlockOtp3, "13370301"
                                             "01" +
                                                 key));
    ASSERT_TRUE(program(VeskHalOtpBlockOtp4, "13370401" + uid + first + second));
    EXPECT_EQ(properties()["u5_otp1_model"], "Unknown");

    vesk_hal_version_init();
    auto info = properties();
    const std::pair<std::string, std::string> expected[] = {
        {"u5_usb_mac", "0a:0b:0c:0d:0e:0f"},
        {"u5_otp1_model", "KS-1-EU1"},
        {"u5_otp1_version_code", "1.Q2.B3.C4"},
        {"u5_otp1_timestamp", "4026531840"},
        {"u5_otp2_timestamp", "12345"},
        {"u5_otp2_color", "1"},
        {"u5_otp2_region", "7"},
        {"u5_otp3_curve", "1"},
        {"u5_otp3_pubkey", key},
        {"u5_otp4_mcu_uid", uid},
        {"u5_otp4_otp1_sig", first},
        {"u5_otp4_otp2_sig", second},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(info[name], value) << name;
    EXPECT_EQ(vesk_hal_version_get_hw_target(), 2);
}

} // namespace
