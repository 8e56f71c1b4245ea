#include "platform/memory.h"
#include "tests/support/firmware_test.h"

FIRMWARE_TEST(Log, WritesWholeLinesUpToItsLevel) {
    vesk_delay_tick(1234 - vesk_get_tick());
    test::clear_log();
    VESK_LOG_W("Tag", "%s", std::string(70, 'x').c_str());
    VESK_LOG_D("Tag", "too detailed");
    test::in_interrupt([] {
        VESK_LOG_E("Tag", "from an interrupt");
        vesk_log_putu32(UINT32_MAX);
        vesk_log_puthex32(0xC0FFEE);
    });
    EXPECT_EQ(test::log(),
              "1234 \033[0;33m[W][Tag] \033[0m" + std::string(70, 'x') + "\r\n4294967295c0ffee");
}

FIRMWARE_TEST(Log, AHandlerIsRegisteredOnce) {
    size_t bytes = 0;
    const VeskLogHandler counter{
        [](const uint8_t*, size_t size, void* total) { *static_cast<size_t*>(total) += size; },
        &bytes};
    EXPECT_TRUE(vesk_log_add_handler(counter));
    EXPECT_FALSE(vesk_log_add_handler(counter));
    vesk_log_puts("abc");
    EXPECT_TRUE(vesk_log_remove_handler(counter));
    vesk_log_puts("def");
    EXPECT_EQ(bytes, 3u);
}

FIRMWARE_TEST(Crash, LeavesTheAddressOfATextThatSurvivesTheReset) {
    const auto& fault_data =
        reinterpret_cast<volatile uint32_t&>(platform::memory::backup_sram()[16]);
    const char* const literal = "A text in flash";
    EXPECT_CRASH(vesk_crash(literal), literal);
    EXPECT_EQ(+fault_data, platform::memory::address_of(literal));

    const std::string built = vesk::format("%s, copied to RAM", literal);
    EXPECT_CRASH(vesk_crash(built.c_str()), built);
    EXPECT_NE(+fault_data, platform::memory::address_of(literal));
    EXPECT_LT(+fault_data, platform::memory::kSramBase);
}
