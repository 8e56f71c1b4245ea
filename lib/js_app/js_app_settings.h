/// The schema in which an app declares its settings ("appmeta/settings.json"). Pure.
#pragma once

#include "lib/toolbox/color.h"
#include "lib/toolbox/json.h"

#include <cmath>
#include <variant>
#include <vector>

struct JsAppSettingsTimeValue {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    bool has_seconds = false;
};

enum JsAppSettingsGeoMode : uint8_t { JsAppSettingsGeoModeAuto, JsAppSettingsGeoModeFixed };

struct JsAppSettingsGeoValue {
    static constexpr size_t kMaxNameLength = 128; ///< Bytes.

    JsAppSettingsGeoMode mode = JsAppSettingsGeoModeAuto;
    char name[kMaxNameLength + 1] = {};
    float latitude = NAN; ///< Both are numbers in the mode Fixed only.
    float longitude = NAN;

    bool is_valid() const;
};

struct JsAppSettingsBoolData {
    bool default_value = false;
};

struct JsAppSettingsIntData {
    int default_value = 0;
    int min_value = 0;
    int max_value = 0;
    uint32_t value_step = 1; ///< For editors; a value need not lie on a step.

    bool accepts(int value) const { return min_value <= value && value <= max_value; }
};

struct JsAppSettingsStringData {
    std::string default_value;
    uint32_t min_length = 0; ///< Bytes.
    uint32_t max_length = 0;
    bool is_sensitive = false;

    bool accepts(std::string_view text) const {
        return min_length <= text.size() && text.size() <= max_length;
    }
};

struct JsAppSettingsEnumOption {
    std::string value;
    std::string label;
};

struct JsAppSettingsEnumData {
    uint32_t default_index = 0;
    std::vector<JsAppSettingsEnumOption> options;
};

struct JsAppSettingsColorData {
    Color default_value;
};

struct JsAppSettingsTimeData {
    JsAppSettingsTimeValue default_value;
};

struct JsAppSettingsGeoData {
    JsAppSettingsGeoValue default_value;
};

struct JsAppSettingsNode;

struct JsAppSettingsGroupData {
    std::vector<JsAppSettingsNode> nodes;
};

struct JsAppSettingsNode {
    using Data = std::variant<JsAppSettingsBoolData, JsAppSettingsIntData, JsAppSettingsStringData,
                              JsAppSettingsEnumData, JsAppSettingsColorData, JsAppSettingsTimeData,
                              JsAppSettingsGeoData, JsAppSettingsGroupData>;

    std::string id;
    std::string label;
    std::string description;
    Data data;
};

struct JsAppSettings {
    int version = 0; ///< Of the values file.
    std::vector<JsAppSettingsNode> nodes;
};

/// A schema that breaks any rule is refused whole, and the first fault is logged.
std::optional<JsAppSettings> js_app_settings_parse(std::string_view text);

/// "#RRGGBB", or "#RRGGBBAA" unless it is opaque.
bool js_app_settings_color_parse(std::string_view text, Color* color);
std::string js_app_settings_color_format(Color color);

/// "HH:MM" or "HH:MM:SS".
bool js_app_settings_time_parse(std::string_view text, JsAppSettingsTimeValue* value);
std::string js_app_settings_time_format(const JsAppSettingsTimeValue& value);

/// "auto" or "fixed".
bool js_app_settings_geo_mode_parse(std::string_view text, JsAppSettingsGeoMode* mode);
const char* js_app_settings_geo_mode_format(JsAppSettingsGeoMode mode);
