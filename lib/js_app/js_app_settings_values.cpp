/// The text forms of the values that JSON has no type for.
#include "lib/js_app/js_app_settings.h"

#include "lib/vesk/string.h"

#include <cctype>

// Comparisons with NaN are false, so the last line also refuses a fixed place that lacks a
// coordinate. In Auto the reverse holds: a single number among the two makes the place invalid.
bool JsAppSettingsGeoValue::is_valid() const {
    if (name[0] == '\0') return false;
    if (mode == JsAppSettingsGeoModeAuto) return std::isnan(latitude) && std::isnan(longitude);
    return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
}

bool js_app_settings_color_parse(std::string_view text, Color* color) {
    return color_parse_hex_string(text, color) || color_parse_hexa_string(text, color);
}

// An alpha of FF is left out, so "#aabbccff" comes back as "#AABBCC".
std::string js_app_settings_color_format(Color color) {
    const std::string opaque = vesk::format("#%02X%02X%02X", color.r, color.g, color.b);
    return color.a == 0xFF ? opaque : opaque + vesk::format("%02X", color.a);
}

bool js_app_settings_time_parse(std::string_view text, JsAppSettingsTimeValue* value) {
    if (text.size() != 5 && text.size() != 8) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because std::isdigit is undefined for negative values other than EOF.
        const unsigned char c = text[i];
        // Colons belong at the indexes 2 and 5, digits everywhere else.
        if (i % 3 == 2 ? c != ':' : !std::isdigit(c)) return false;
    }
    // For "07:05", the pair at 6 lies past the end and gives 0 seconds.
    const auto pair_at = [text](size_t i) -> uint8_t {
        return i < text.size() ? (text[i] - '0') * 10 + (text[i + 1] - '0') : 0;
    };
    // has_seconds keeps "23:59" and "23:59:00" apart, so each is formatted back as it was written.
    const JsAppSettingsTimeValue time{pair_at(0), pair_at(3), pair_at(6), text.size() == 8};
    if (time.hour > 23 || time.minute > 59 || time.second > 59) return false;
    *value = time;
    return true;
}

std::string js_app_settings_time_format(const JsAppSettingsTimeValue& value) {
    const std::string minutes = vesk::format("%02u:%02u", value.hour, value.minute);
    return value.has_seconds ? minutes + vesk::format(":%02u", value.second) : minutes;
}

bool js_app_settings_geo_mode_parse(std::string_view text, JsAppSettingsGeoMode* mode) {
    if (text != "auto" && text != "fixed") return false;
    *mode = text == "auto" ? JsAppSettingsGeoModeAuto : JsAppSettingsGeoModeFixed;
    return true;
}

const char* js_app_settings_geo_mode_format(JsAppSettingsGeoMode mode) {
    return mode == JsAppSettingsGeoModeAuto ? "auto" : "fixed";
}
