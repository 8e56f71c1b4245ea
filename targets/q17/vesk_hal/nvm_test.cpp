/*
 * Writes raw records into backup SRAM, runs early initialization and checks which fields survive.
 */
#include "vesk_hal/nvm.h"

#include <cstring>

#include "platform/memory.h"
#include "tests/support/firmware_test.h"

namespace {

uint32_t* words() {
    return reinterpret_cast<uint32_t*>(platform::memory::backup_sram().data());
}

} // namespace

FIRMWARE_TEST(Nvm, IsRebuiltMigratedOrTakenAsItIs) {
    const struct {
        // Wrong magic or version 0 forces a rebuild; version 1 is migrated, and version 3 keeps
        // its number.
        uint32_t magic, version, version_after;
        bool kept;
    } kCases[]{
        {0xDEADBEEF, 2, 2, false},
        {0xB00B0005, 0, 2, false},
        {0xB00B0005, 1, 2, true},
        {0xB00B0005, 3, 3, true},
    };
    for (const auto& [magic, version, version_after, kept] : kCases) {
        SCOPED_TRACE(version);
        // The last three words are 0, so a flash address in word 6 proves that initialization
        // stored it.
        const uint32_t record[7]{magic, version, 1 << VeskHalNvmFlagDebug,
                                 VeskHalNvmBootModeUpdate};
        std::memcpy(words(), record, sizeof record);
        vesk_hal_nvm_init_early();

        EXPECT_EQ(words()[0], 0xB00B0005);
        EXPECT_EQ(words()[1], version_after);
        EXPECT_GE(words()[6], platform::memory::kFlashBase);
        EXPECT_EQ(vesk_hal_nvm_get_boot_mode() == VeskHalNvmBootModeUpdate, kept);
        // A rebuild clears the Debug flag, so the level falls back to the default.
        EXPECT_EQ(vesk_log_get_level(), kept ? VeskLogLevelDebug : VeskLogLevelInfo);
    }
}
