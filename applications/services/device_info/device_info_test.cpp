/*
 * Checks the order of segments, the mark on the final property and removal by callback. The
 * segments are made up: two properties each, with keys of a letter, the separator and a digit.
 */
#include "applications/services/device_info/device_info.h"

#include "tests/support/firmware_test.h"

namespace {

template <char Name>
void segment(PropertyValueCallback out, char sep, void* value, void* context) {
    out(std::string{Name, sep, '1'}.c_str(), static_cast<const char*>(value), false, context);
    // Every segment marks its own end, so the query has to drop all these marks but the final one.
    out(std::string{Name, sep, '2'}.c_str(), "", true, context);
}

/// A property that is marked last ends in '!'.
std::string query(DeviceInfo* info) {
    std::string text;
    const auto append = [](const char* key, const char* value, bool last, void* out) {
        *static_cast<std::string*>(out) += vesk::format("%s%s%s", key, value, last ? "!" : " ");
    };
    device_info_query(info, append, '.', &text);
    return text;
}

} // namespace

FIRMWARE_TEST(DeviceInfo, DeliversSegmentsInOrderAndMarksOnlyTheVeryLastProperty) {
    DeviceInfo* info = device_info_alloc();
    EXPECT_EQ(query(info), "");

    char x[] = "x", y[] = "y", z[] = "z";
    device_info_register_segment(info, segment<'a'>, x);
    device_info_register_segment(info, segment<'b'>, y);
    device_info_register_segment(info, segment<'a'>, z);
    EXPECT_EQ(query(info), "a.1x a.2 b.1y b.2 a.1z a.2!");

    // Both registrations of this callback go, although their contexts differ, and b.2 becomes the
    // last property.
    device_info_unregister_segment(info, segment<'a'>);
    EXPECT_EQ(query(info), "b.1y b.2!");
}
