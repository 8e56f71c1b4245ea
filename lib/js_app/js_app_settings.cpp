/// The schema's parser.
#include "lib/js_app/js_app_settings.h"

#include "lib/toolbox/text.h"
#include "lib/vesk/log.h"
#include "lib/vesk/string.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char TAG[] = "JsAppSettings";

constexpr unsigned kFormatVersion = 1;
constexpr unsigned kMaxStringLength = 255;
constexpr unsigned kDefaultStringLength = 64;
constexpr unsigned kMaxOptions = 32;
constexpr unsigned kMaxGroupDepth = 4;

using Data = JsAppSettingsNode::Data;

std::string_view json_type_name(JsonView item) {
    if (item.is_bool()) return "boolean";
    if (item.is_number()) return "number";
    if (item.is_string()) return "string";
    if (item.is_array()) return "array";
    if (item.is_object()) return "object";
    return item.is_null() ? "null" : "unknown";
}

/// Reads the keys of one field. After the first fault, which it logs, it is `failed` and hands out
/// empty values, so that a parser can state its rules one after the other.
struct Field {
    enum Presence { Required, Optional };

    JsonView object;
    std::string path;
    unsigned enclosing_groups;
    bool failed = false;

    void require(bool holds, const char* format, ...) VESK_PRINTF(3, 4) {
        if (holds || failed) return;
        failed = true;
        va_list args;
        va_start(args, format);
        VESK_LOG_E(TAG, "Field '%s': %s", path.c_str(), vesk::vformat(format, args).c_str());
        va_end(args);
    }

    JsonView read(JsonView parent, const char* key, const char* type, Presence presence) {
        const JsonView item = parent[key];
        const std::string_view found = json_type_name(item);
        require(item || presence == Optional, "key '%s' is missing", key);
        require(!item || found == type, "key '%s' has type %s (%s was expected)", key, found.data(),
                type);
        return failed ? JsonView{} : item;
    }

    JsonView required(const char* key, const char* type) {
        return read(object, key, type, Required);
    }
    JsonView optional(const char* key, const char* type) {
        return read(object, key, type, Optional);
    }

    std::string text(JsonView parent, const char* key) {
        return std::string{read(parent, key, "string", Required).as_string().value_or("")};
    }

    uint32_t count(const char* key, uint32_t default_value) {
        const JsonView item = optional(key, "number");
        require(item.as_int().value_or(0) >= 0, "key '%s' must be a non-negative integer", key);
        return item.as_uint32().value_or(default_value);
    }
};

bool parse_fields(JsonView fields, const std::string& prefix, unsigned enclosing_groups,
                  std::vector<JsAppSettingsNode>& nodes);

Data parse_boolean(Field& field) {
    return JsAppSettingsBoolData{field.required("default", "boolean").as_bool().value_or(false)};
}

Data parse_integer(Field& field) {
    const JsAppSettingsIntData data{field.required("default", "number").as_int().value_or(0),
                                    field.optional("min", "number").as_int().value_or(INT_MIN),
                                    field.optional("max", "number").as_int().value_or(INT_MAX),
                                    field.count("step", 1)};
    const uint32_t range =
        static_cast<uint32_t>(data.max_value) - static_cast<uint32_t>(data.min_value);
    field.require(data.min_value <= data.max_value, "'min' is greater than 'max'");
    field.require(data.value_step != 0, "key 'step' must be a non-zero integer");
    field.require(field.failed || range % data.value_step == 0,
                  "'max' - 'min' must be evenly divisible by 'step'");
    field.require(data.accepts(data.default_value), "default is out of bounds");
    return data;
}

Data parse_string(Field& field) {
    const JsAppSettingsStringData data{
        field.text(field.object, "default"), field.count("min_length", 0),
        field.count("max_length", kDefaultStringLength),
        field.optional("sensitive", "boolean").as_bool().value_or(false)};
    field.require(data.min_length <= data.max_length, "'min_length' is greater than 'max_length'");
    field.require(data.max_length <= kMaxStringLength, "'max_length' is greater than %u",
                  kMaxStringLength);
    field.require(data.accepts(data.default_value), "default length is out of bounds");
    return data;
}

Data parse_enum(Field& field) {
    JsAppSettingsEnumData data;
    const auto index_of = [&data](const std::string& value) -> size_t {
        return std::find_if(data.options.begin(), data.options.end(),
                            [&](const auto& option) { return option.value == value; }) -
               data.options.begin();
    };
    const JsonView options = field.required("options", "array");
    field.require(options.size() >= 1 && options.size() <= kMaxOptions,
                  "key 'options' must contain between 1 and %u items", kMaxOptions);
    for (const JsonView item : options) {
        JsAppSettingsEnumOption option{field.text(item, "value"), field.text(item, "label")};
        field.require(index_of(option.value) == data.options.size(),
                      "duplicate enum option value '%s'", option.value.c_str());
        if (field.failed) break;
        data.options.push_back(std::move(option));
    }
    const std::string chosen = field.text(field.object, "default");
    data.default_index = index_of(chosen);
    field.require(data.default_index < data.options.size(), "default '%s' is not among the options",
                  chosen.c_str());
    return data;
}

Data parse_color(Field& field) {
    Color color;
    field.require(js_app_settings_color_parse(field.text(field.object, "default"), &color),
                  "default must be a '#RRGGBB' or '#RRGGBBAA' color");
    return JsAppSettingsColorData{color};
}

Data parse_time(Field& field) {
    JsAppSettingsTimeValue time;
    field.require(js_app_settings_time_parse(field.text(field.object, "default"), &time),
                  "default must be a 'HH:MM' or 'HH:MM:SS' time");
    return JsAppSettingsTimeData{time};
}

Data parse_geolocation(Field& field) {
    JsAppSettingsGeoValue place;
    const JsonView given = field.required("default", "object");
    const std::string mode = field.text(given, "mode");
    field.require(js_app_settings_geo_mode_parse(mode, &place.mode),
                  "key 'mode' must be 'auto' or 'fixed', got '%s'", mode.c_str());
    const std::string name = field.text(given, "name");
    field.require(!name.empty() && text_copy(place.name, name),
                  "key 'name' must be between 1 and %u characters", unsigned{place.kMaxNameLength});
    place.latitude = field.read(given, "lat", "number", Field::Optional).as_number().value_or(NAN);
    place.longitude = field.read(given, "lon", "number", Field::Optional).as_number().value_or(NAN);
    field.require(place.is_valid(), "invalid default value");
    return JsAppSettingsGeoData{place};
}

Data parse_group(Field& field) {
    JsAppSettingsGroupData data;
    field.require(field.enclosing_groups < kMaxGroupDepth,
                  "maximum group nesting depth (%u) reached", kMaxGroupDepth);
    const JsonView fields = field.required("fields", "object");
    field.require(fields.size() > 0, "group has no fields");
    field.failed = field.failed ||
                   !parse_fields(fields, field.path + '.', field.enclosing_groups + 1, data.nodes);
    return data;
}

constexpr struct {
    std::string_view key;
    Data (*parse)(Field& field);
} js_app_settings_node_types[]{
    {"boolean", parse_boolean},
    {"integer", parse_integer},
    {"string", parse_string},
    {"enum", parse_enum},
    {"color", parse_color},
    {"time", parse_time},
    {"geolocation", parse_geolocation},
    {"group", parse_group},
};

Data parse_data(Field& field) {
    const std::string type = field.text(field.object, "type");
    for (const auto& row : js_app_settings_node_types) {
        if (row.key == type) return row.parse(field);
    }
    field.require(false, "unknown type '%s'", type.c_str());
    return {};
}

bool is_valid_id(std::string_view id) {
    return !id.empty() && id[0] >= 'a' && id[0] <= 'z' &&
           id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == id.npos;
}

bool parse_fields(JsonView fields, const std::string& prefix, unsigned enclosing_groups,
                  std::vector<JsAppSettingsNode>& nodes) {
    for (const JsonView object : fields) {
        const std::string id{object.key()};
        Field field{object, prefix + id, enclosing_groups};
        field.require(is_valid_id(id), "invalid id format");
        field.require(
            std::none_of(nodes.begin(), nodes.end(), [&](auto& node) { return node.id == id; }),
            "duplicate id on the same level");
        nodes.push_back(
            {id, field.text(object, "label"),
             std::string{field.optional("description", "string").as_string().value_or("")},
             parse_data(field)});
        if (field.failed) return false;
    }
    return true;
}

/// Empty when there is none.
std::string find_root_fault(JsonView root) {
    if (!root.is_object()) return "Malformed JSON or root item is not an object";
    const std::optional<int> format = root["format_version"].as_int();
    if (!format) return "Root key 'format_version' is missing or is not a number";
    if (*format != kFormatVersion) {
        return vesk::format("Unsupported format version: expected %u, got %d", kFormatVersion,
                            *format);
    }
    const std::optional<int> version = root["version"].as_int();
    if (!version) return "Root key 'version' is missing or is not a number";
    if (*version < 1) return "Root key 'version' must be a positive number";
    if (!root["fields"].is_object()) return "Root key 'fields' is missing or is not an object";
    if (root["fields"].size() == 0) return "Root key 'fields' must not be empty";
    return {};
}

} // namespace

std::optional<JsAppSettings> js_app_settings_parse(std::string_view text) {
    const Json root = Json::parse(text);
    if (const std::string fault = find_root_fault(root); !fault.empty()) {
        VESK_LOG_E(TAG, "%s", fault.c_str());
        return std::nullopt;
    }
    JsAppSettings settings{*root["version"].as_int()};
    if (!parse_fields(root["fields"], "", 0, settings.nodes)) return std::nullopt;
    return settings;
}
