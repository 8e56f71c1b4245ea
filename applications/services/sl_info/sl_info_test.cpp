#include "applications/services/sl_info/sl_info.h"

#include "applications/services/device_info/device_info.h"
#include "lib/bytes/bytes.h"
#include "tests/support/link.h"

namespace {

void send_record(std::string_view key, std::string_view value, bool is_last, size_t size = 259) {
    std::vector<uint8_t> frame(size);
    ByteWriter{frame}.text(key, 129).text(value, 129).u8(is_last);
    test::send_from_coprocessor(IntercomChannelIdSlInfo, frame);
}

std::string look_up(const std::string& key) {
    const char* value = nullptr;
    const SlInfoStatus status =
        sl_info_get_value(vesk::Record<SlInfo>{"sl_info"}.get(), key.c_str(), &value);
    if (status == SlInfoStatusOk) return value;
    return status == SlInfoStatusNotReady ? "(not ready)" : "(not found)";
}

FIRMWARE_TEST_WITH(SlInfo, KeepsTheRecordsUpToTheLast,
                   test::record_channel<IntercomChannelIdSlInfo>) {
    vesk_record_create("device_info", device_info_alloc());
    test::start_link();
    sl_info_on_system_start();
    vesk_delay_ms(20);

    send_record("a", "first", false);
    send_record("odd", "size", true, 260);
    EXPECT_EQ(look_up("a"), "(not ready)");
    send_record("a", "second", false);
    send_record(std::string(129, 'k'), std::string(129, 'v'), true);
    send_record("late", "x", true);
    vesk_delay_ms(20);

    EXPECT_EQ(look_up("a"), "first");
    EXPECT_EQ(look_up(std::string(128, 'k')), std::string(128, 'v'));
    EXPECT_EQ(look_up("odd"), "(not found)");
    EXPECT_EQ(look_up("late"), "(not found)");
}

} // namespace
