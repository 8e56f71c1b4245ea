#pragma once
/// Descriptors that bind the fields of a structure, by offset, to the members of a JSON object.
/// Build them directly only for a layout that is not known until run time; "settings_file.h"
/// derives them from a structure's members with the types checked.
///
/// An empty validator accepts everything. A default that its own validator or serializer refuses is
/// a fatal check. Names and default texts are not copied.

#include "lib/toolbox/json.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

struct SettingProviderSetting;

/// The default of a field of any copyable type.
class SettingDefault {
public:
    template <typename T>
    explicit SettingDefault(const T& value)
        : value_{std::make_shared<const T>(value)}, assign_{[](void* to, const void* from) {
              *static_cast<T*>(to) = *static_cast<const T*>(from);
          }} {}

    const void* get() const { return value_.get(); }
    void assign_to(void* field) const { assign_(field, value_.get()); }

private:
    std::shared_ptr<const void> value_;
    void (*assign_)(void* to, const void* from);
};

struct SettingProviderBoolInterface {
    std::function<bool()> default_value_callback; ///< Wins over `default_value`.
    bool default_value = false;
};

/// The field has 32 bits.
struct SettingProviderIntInterface {
    std::function<bool(int)> is_valid_callback;
    int default_value = 0;
};

struct SettingProviderFloatInterface {
    std::function<bool(float)> is_valid_callback;
    float default_value = 0;
};

struct SettingProviderStringInterface {
    std::function<bool(const char*)> is_valid_callback;
    const char* default_value = "";
    size_t max_size = 0;        ///< With the terminator.
    bool is_std_string = false; ///< Otherwise the field is a `char[max_size]`.
    bool is_secret = false;     ///< Keeps the text out of the log.
};

/// Any value, stored as a JSON string. Saving and loading rely on the serializers to refuse.
struct SettingProviderCustomInterface {
    std::function<bool(const void* field)> is_valid_callback;
    std::function<bool(const void* field, std::string* out)> serialize_callback;
    std::function<bool(const char* text, void* field)> deserialize_callback;
    SettingDefault default_value;
};

/// An unsigned field of 1 to 4 bytes, stored as the text that it indexes.
struct SettingProviderEnumInterface {
    std::span<const char* const> string_map;
    size_t type_size = 0;
    uint32_t default_value = 0;
};

/// The enum `tag_setting` selects the one inner setting that is stored beside it.
struct SettingProviderUnionInterface {
    std::shared_ptr<const SettingProviderSetting> tag_setting;
    std::vector<SettingProviderSetting> inner_settings;
};

struct SettingProviderStructInterface {
    /// Judges the whole after its members were loaded; a refusal resets all of them.
    std::function<bool(const void* field)> is_valid_callback;
    std::vector<SettingProviderSetting> inner_settings;
};

/// Any value, stored as an object that its owner fills. Saving and loading rely on the serializers
/// to refuse; the deserializer may be handed JSON of any kind.
struct SettingProviderRawInterface {
    std::function<bool(const void* field)> is_valid_callback;
    std::function<bool(const void* field, JsonRef object)> serialize_callback;
    std::function<bool(JsonView item, void* field)> deserialize_callback;
    SettingDefault default_value;
};

struct SettingProviderSetting {
    /// The JSON key. A struct or union may have none: its members then lie in the parent object.
    const char* name = nullptr;
    std::variant<SettingProviderBoolInterface, SettingProviderIntInterface,
                 SettingProviderFloatInterface, SettingProviderStringInterface,
                 SettingProviderCustomInterface, SettingProviderEnumInterface,
                 SettingProviderUnionInterface, SettingProviderStructInterface,
                 SettingProviderRawInterface>
        interface;
    /// From the start of the enclosing struct or union.
    size_t field_offset = 0;
};

/// In all four, `value` is the structure that holds the field and `json_node` the parent object.
bool setting_provider_internal_validate(const SettingProviderSetting& setting, const void* value);
/// False when a value is invalid.
bool setting_provider_internal_save(JsonRef json_node, const SettingProviderSetting& setting,
                                    const void* value);
/// Always leaves a valid field. True when a default had to be taken and written into `json_node`.
bool setting_provider_internal_load(JsonRef json_node, const SettingProviderSetting& setting,
                                    void* value);
/// Writes the default into `json_node` and, unless `value` is null, into the field.
void setting_provider_internal_reset(JsonRef json_node, const SettingProviderSetting& setting,
                                     void* value);
