#include "lib/device_name/device_name.h"

#include <algorithm>
#include <string_view>

namespace {

bool device_name_validate_char(unsigned char c) {
    return c >= ' ' && c < '~' && c != '`';
}

} // namespace

DeviceNameError device_name_validate(const char* name) {
    vesk_check(name);
    const std::string_view text = name;
    if (text.empty()) return DeviceNameErrorEmpty;
    if (!std::all_of(text.begin(), text.end(), device_name_validate_char)) {
        return DeviceNameErrorIllegalChar;
    }
    if (text.find_first_not_of(' ') == text.npos) return DeviceNameErrorOnlySpaces;
    return text.size() > kDeviceNameMaxLength ? DeviceNameErrorTooLong : DeviceNameErrorNone;
}
