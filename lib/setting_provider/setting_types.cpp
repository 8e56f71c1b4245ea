/*
 * Carries C++ structures to and from JSON, guided by a tree of setting descriptions. The four
 * setting_provider_internal functions at the end pick the overload for a setting's kind through
 * `dispatch`, which also works out the field's address; structs and unions call those functions
 * again for their inner settings. Saving refuses an invalid value before the document is touched.
 * Loading can change both sides: the default of an unusable setting goes to the field and into the
 * document, and the result tells the caller so.
 */
#include "lib/setting_provider/setting_types.h"

#include "lib/toolbox/text.h"
#include "lib/toolbox/value_index.h"
#include "lib/vesk/vesk.h"

#include <cstring>

// Each kind of setting has four actions, overloaded on its interface: validate, save, load and
// reset. They get the address of the field itself, which for a reset may be null.

namespace {

constexpr char TAG[] = "SettingProvider";

// Failure makes setting_provider_internal_load reset the whole setting; Fallback only reports that
// something inside was reset.
enum SettingLoadResult {
    SettingLoadResultOk,
    SettingLoadResultFallback, ///< Taken, but something inside it fell back to its default.
    SettingLoadResultFailure,  ///< Nothing usable was stored.
};

using BoolKind = SettingProviderBoolInterface;
using IntKind = SettingProviderIntInterface;
using FloatKind = SettingProviderFloatInterface;
using StringKind = SettingProviderStringInterface;
using CustomKind = SettingProviderCustomInterface;
using EnumKind = SettingProviderEnumInterface;
using UnionKind = SettingProviderUnionInterface;
using StructKind = SettingProviderStructInterface;
using RawKind = SettingProviderRawInterface;

/// The place of a setting in the document: a member of `parent`, or without a name `parent` itself.
struct Slot {
    JsonRef parent;
    // Null only for a struct or union that shares the object of its parent; `dispatch` insists on
    // a name for the other kinds.
    const char* name;

    const char* label() const { return name ? name : "<anonymous>"; }
    JsonRef item() { return name ? parent.edit(name) : parent; }

    /// An item of the right kind keeps its place among its siblings.
    void write_scalar(Json value) {
        // A number found where a string belongs is removed first, and the new value is set under
        // `name`. The old key is read only if the old item is still in place.
        const JsonView old = item();
        const bool is_same_kind = (old.is_bool() && value.is_bool()) ||
                                  (old.is_number() && value.is_number()) ||
                                  (old.is_string() && value.is_string());
        if (!is_same_kind) parent.detach(old);
        parent.set(is_same_kind ? old.key() : name, std::move(value));
    }

    void write_object(Json object) {
        if (name) return append(name, std::move(object));
        // Each turn detaches the first member, so `at(0)` moves on by itself and the loop ends
        // with the object empty. Members of the parent that `object` lacks stay, which lets
        // several nameless settings share one parent.
        while (const JsonView member = object.at(0)) {
            // A copy, because the member that owns the key is handed over in the same call that
            // uses it.
            const std::string key{member.key()};
            append(key, object.detach(member));
        }
    }

    /// The object into which the inner settings write their defaults.
    JsonRef fresh_object() {
        // With a name this leaves a single empty object under it. Without one there is nothing to
        // move, and the inner settings overwrite the parent's members one by one.
        write_object(Json::object());
        return item();
    }

    // The loop also clears repeated names: of {"a": 1, "a": 2} neither is left when the new value
    // is set.
    void append(std::string_view key, Json value) {
        while (const JsonView old = parent[key]) parent.detach(old);
        parent.set(key, std::move(value));
    }

    SettingLoadResult missing(const char* kind) const {
        VESK_LOG_W(TAG, "Failed to load \"%s\" as %s.", label(), kind);
        return SettingLoadResultFailure;
    }
};

template <typename T>
T get(const void* field) {
    T value;
    std::memcpy(&value, field, sizeof(value));
    return value;
}

// A null field means a reset that is meant for the document alone.
template <typename T>
void put(void* field, T value) {
    if (field) std::memcpy(field, &value, sizeof(value));
}

template <typename Kind, typename Value>
bool accepts(const Kind& kind, Value value) {
    return !kind.is_valid_callback || kind.is_valid_callback(value);
}

// Bool

bool validate(const BoolKind&, const void*) {
    return true;
}

bool save(const BoolKind&, Slot slot, const void* field) {
    slot.write_scalar(get<bool>(field));
    return true;
}

SettingLoadResult load(const BoolKind&, Slot slot, void* field) {
    const std::optional<bool> value = slot.item().as_bool();
    if (!value) return slot.missing("bool");
    put(field, *value);
    return SettingLoadResultOk;
}

// A callback outranks the fixed default and is asked again on each reset.
void reset(const BoolKind& kind, Slot slot, void* field) {
    const bool value =
        kind.default_value_callback ? kind.default_value_callback() : kind.default_value;
    VESK_LOG_T(TAG, "Loading default for \"%s\" bool: \"%s\"...", slot.name,
               value ? "true" : "false");
    slot.write_scalar(value);
    put(field, value);
}

// Int and float

struct IntForm {
    using Value = int;
    static constexpr char kName[] = "int";
    static std::optional<int> read(JsonView item) { return item.as_int(); }
    static std::string show(int value) { return vesk::format("%d", value); }
};

struct FloatForm {
    using Value = float;
    static constexpr char kName[] = "float";
    static std::optional<float> read(JsonView item) { return item.as_number(); }
    // For the log only: 0.126 shows as 0.13, while the document is given the value itself.
    static std::string show(float value) { return vesk::format("%.2f", double{value}); }
};

// Keeps the templates below from competing with the overloads of the other kinds.
template <typename Kind>
concept NumberKind = std::same_as<Kind, IntKind> || std::same_as<Kind, FloatKind>;

template <NumberKind Kind>
using Form = std::conditional_t<std::same_as<Kind, IntKind>, IntForm, FloatForm>;

template <NumberKind Kind>
bool validate(const Kind& kind, const void* field) {
    return accepts(kind, get<typename Form<Kind>::Value>(field));
}

template <NumberKind Kind>
bool save(const Kind& kind, Slot slot, const void* field) {
    const auto value = get<typename Form<Kind>::Value>(field);
    if (!accepts(kind, value)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" %s save attempt with value: \"%s\".", slot.name,
                   Form<Kind>::kName, Form<Kind>::show(value).c_str());
        return false;
    }
    slot.write_scalar(value);
    return true;
}

template <NumberKind Kind>
SettingLoadResult load(const Kind& kind, Slot slot, void* field) {
    const auto value = Form<Kind>::read(slot.item());
    if (!value) return slot.missing(Form<Kind>::kName);
    if (!accepts(kind, *value)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" %s value: \"%s\".", slot.name, Form<Kind>::kName,
                   Form<Kind>::show(*value).c_str());
        return SettingLoadResultFailure;
    }
    put(field, *value);
    return SettingLoadResultOk;
}

template <NumberKind Kind>
void reset(const Kind& kind, Slot slot, void* field) {
    // A default that fails its own check would be refused again at the next load, so it is fatal
    // at once.
    vesk_check(accepts(kind, kind.default_value));
    VESK_LOG_T(TAG, "Loading default for \"%s\" %s: \"%s\"...", slot.name, Form<Kind>::kName,
               Form<Kind>::show(kind.default_value).c_str());
    slot.write_scalar(kind.default_value);
    put(field, kind.default_value);
}

// String

/// A copy, because an array that is filled to the brim has no terminator.
std::string get_text(const StringKind& kind, const void* field) {
    if (kind.is_std_string) return *static_cast<const std::string*>(field);
    const std::string_view array{static_cast<const char*>(field), kind.max_size};
    // Without a terminator `find` gives npos and the whole array is taken. With a max_size of 8
    // that is 8 characters, which accepts_text then refuses.
    return std::string{array.substr(0, array.find('\0'))};
}

void put_text(const StringKind& kind, void* field, std::string_view text) {
    if (!field) return;
    if (kind.is_std_string) {
        static_cast<std::string*>(field)->assign(text);
    } else {
        text_copy({static_cast<char*>(field), kind.max_size}, text);
    }
}

bool accepts_text(const StringKind& kind, const char* text) {
    // max_size includes the terminator, for a std::string as well: 8 allows 7 characters. The
    // length is tested first, so the callback sees only text that fits.
    return std::strlen(text) < kind.max_size && accepts(kind, text);
}

// Log lines with a string's value have to go through here, or secrets end up in the log.
const char* for_log(const StringKind& kind, const char* text) {
    return kind.is_secret ? "***" : text;
}

bool validate(const StringKind& kind, const void* field) {
    return accepts_text(kind, get_text(kind, field).c_str());
}

bool save(const StringKind& kind, Slot slot, const void* field) {
    const std::string text = get_text(kind, field);
    if (!accepts_text(kind, text.c_str())) {
        VESK_LOG_W(TAG, "Invalid \"%s\" string save attempt with value: \"%s\".", slot.name,
                   for_log(kind, text.c_str()));
        return false;
    }
    slot.write_scalar(text);
    return true;
}

SettingLoadResult load(const StringKind& kind, Slot slot, void* field) {
    const std::optional<std::string_view> text = slot.item().as_string();
    if (!text) return slot.missing("string");
    // `data()` is read as a C string here and in the log, which relies on the view being
    // terminated.
    if (!accepts_text(kind, text->data())) {
        VESK_LOG_W(TAG, "Invalid \"%s\" string value: \"%s\".", slot.name,
                   for_log(kind, text->data()));
        return SettingLoadResultFailure;
    }
    put_text(kind, field, *text);
    return SettingLoadResultOk;
}

void reset(const StringKind& kind, Slot slot, void* field) {
    vesk_check(kind.default_value && accepts_text(kind, kind.default_value));
    VESK_LOG_T(TAG, "Loading default for \"%s\" string: \"%s\"...", slot.name,
               for_log(kind, kind.default_value));
    slot.write_scalar(kind.default_value);
    put_text(kind, field, kind.default_value);
}

// Custom

bool validate(const CustomKind& kind, const void* field) {
    return accepts(kind, field);
}

bool save(const CustomKind& kind, Slot slot, const void* field) {
    vesk_check(kind.serialize_callback);
    std::string text;
    // The callback judges the value as well as rendering it: false means invalid, and the slot is
    // left as it was.
    if (!kind.serialize_callback(field, &text)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" custom value save attempt.", slot.name);
        return false;
    }
    slot.write_scalar(text);
    return true;
}

SettingLoadResult load(const CustomKind& kind, Slot slot, void* field) {
    vesk_check(kind.deserialize_callback);
    const std::optional<std::string_view> text = slot.item().as_string();
    if (!text) return slot.missing("custom");
    // Whatever the callback left in the field before refusing is replaced by the default in the
    // reset that follows.
    if (kind.deserialize_callback(text->data(), field)) return SettingLoadResultOk;
    VESK_LOG_W(TAG, "Invalid \"%s\" custom value.", slot.name);
    return SettingLoadResultFailure;
}

void reset(const CustomKind& kind, Slot slot, void* field) {
    // The default takes the same way as a saved value, so one that cannot be rendered is fatal.
    vesk_check(save(kind, slot, kind.default_value.get()));
    VESK_LOG_T(TAG, "Loading default for \"%s\" custom: \"%s\"...", slot.name,
               slot.item().as_string()->data());
    if (field) kind.default_value.assign_to(field);
}

// Raw

bool validate(const RawKind& kind, const void* field) {
    return accepts(kind, field);
}

bool save(const RawKind& kind, Slot slot, const void* field) {
    vesk_check(kind.serialize_callback);
    // Filled on the side, so that a refused value leaves the document as it was.
    Json object = Json::object();
    if (!kind.serialize_callback(field, object)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" raw value save attempt.", slot.name);
        return false;
    }
    slot.write_object(std::move(object));
    return true;
}

SettingLoadResult load(const RawKind& kind, Slot slot, void* field) {
    vesk_check(kind.deserialize_callback);
    // Only presence is tested. The callback has to cope with an item of any kind, such as a number
    // instead of an object.
    if (!slot.item()) return slot.missing("raw");
    if (kind.deserialize_callback(slot.item(), field)) return SettingLoadResultOk;
    VESK_LOG_W(TAG, "Invalid \"%s\" raw value.", slot.name);
    return SettingLoadResultFailure;
}

void reset(const RawKind& kind, Slot slot, void* field) {
    vesk_check(save(kind, slot, kind.default_value.get()));
    VESK_LOG_T(TAG, "Loading default for \"%s\" raw...", slot.name);
    if (field) kind.default_value.assign_to(field);
}

// Enum. The field is the low end of a little-endian word.

size_t width(const EnumKind& kind) {
    vesk_check(kind.type_size >= 1 && kind.type_size <= sizeof(uint32_t));
    return kind.type_size;
}

uint32_t get_index(const EnumKind& kind, const void* field) {
    // Starts at zero because a narrower field fills just the low bytes: a single byte 0x02 gives
    // 2.
    uint32_t index = 0;
    std::memcpy(&index, field, width(kind));
    return index;
}

void put_index(const EnumKind& kind, void* field, uint32_t index) {
    if (field) std::memcpy(field, &index, width(kind));
}

const char* name_at(const EnumKind& kind, uint32_t index) {
    // The map must have no gaps: a null entry is as fatal as an index past the end.
    vesk_check(index < kind.string_map.size() && kind.string_map[index]);
    return kind.string_map[index];
}

bool validate(const EnumKind& kind, const void* field) {
    // Negative values read as large unsigned ones: with a map of 4 names, -1 in a one-byte field
    // is 255 and fails.
    return get_index(kind, field) < kind.string_map.size();
}

bool save(const EnumKind& kind, Slot slot, const void* field) {
    const uint32_t index = get_index(kind, field);
    if (!validate(kind, field)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" enum save attempt with value: \"%d\".", slot.name,
                   static_cast<int>(index));
        return false;
    }
    slot.write_scalar(name_at(kind, index));
    return true;
}

SettingLoadResult load(const EnumKind& kind, Slot slot, void* field) {
    const std::optional<std::string_view> text = slot.item().as_string();
    if (!text) return slot.missing("enum");
    const size_t index = value_index_string(*text, kind.string_map);
    // The size of the map stands for a name that was not found.
    if (index == kind.string_map.size()) {
        VESK_LOG_W(TAG, "Invalid \"%s\" enum value: \"%s\".", slot.name, text->data());
        return SettingLoadResultFailure;
    }
    put_index(kind, field, static_cast<uint32_t>(index));
    return SettingLoadResultOk;
}

void reset(const EnumKind& kind, Slot slot, void* field) {
    const char* const text = name_at(kind, kind.default_value);
    VESK_LOG_T(TAG, "Loading default for \"%s\" enum: \"%s\"...", slot.name, text);
    slot.write_scalar(text);
    put_index(kind, field, kind.default_value);
}

// Struct

bool validate(const StructKind& kind, const void* field) {
    // Inner offsets count from the start of this struct. The callback runs last and can rely on
    // fields that are valid one by one.
    for (const SettingProviderSetting& inner : kind.inner_settings) {
        if (!setting_provider_internal_validate(inner, field)) return false;
    }
    return accepts(kind, field);
}

bool save(const StructKind& kind, Slot slot, const void* field) {
    if (!accepts(kind, field)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" struct save attempt.", slot.label());
        return false;
    }
    // Collected on the side: if the third of five settings is invalid, the first two are dropped
    // with it and the document keeps its old object.
    Json object = Json::object();
    for (const SettingProviderSetting& inner : kind.inner_settings) {
        if (!setting_provider_internal_save(object, inner, field)) return false;
    }
    slot.write_object(std::move(object));
    return true;
}

SettingLoadResult load(const StructKind& kind, Slot slot, void* field) {
    const JsonRef object = slot.item();
    if (!object.is_object()) return slot.missing("struct");
    bool has_fallen_back = false;
    for (const SettingProviderSetting& inner : kind.inner_settings) {
        // `|=` does not short-circuit, so the settings after a bad one are still loaded.
        has_fallen_back |= setting_provider_internal_load(object, inner, field);
    }
    // Fields can be valid singly and wrong together, such as a minimum above its maximum. Then the
    // whole struct is reset, including the fields that had loaded well.
    if (!accepts(kind, field)) {
        VESK_LOG_W(TAG, "Invalid \"%s\" struct value.", slot.label());
        return SettingLoadResultFailure;
    }
    return has_fallen_back ? SettingLoadResultFallback : SettingLoadResultOk;
}

void reset(const StructKind& kind, Slot slot, void* field) {
    VESK_LOG_T(TAG, "Loading default for \"%s\" struct...", slot.label());
    const JsonRef object = slot.fresh_object();
    for (const SettingProviderSetting& inner : kind.inner_settings) {
        setting_provider_internal_reset(object, inner, field);
    }
}

// Union

const EnumKind& tag_kind(const UnionKind& kind) {
    vesk_check(kind.tag_setting);
    const auto* const tag = std::get_if<EnumKind>(&kind.tag_setting->interface);
    // There is one inner setting per enum name, so the tag's value serves directly as the index of
    // the variant.
    vesk_check(tag && tag->string_map.size() == kind.inner_settings.size());
    return *tag;
}

/// Only after the tag has been found valid.
const SettingProviderSetting& variant(const UnionKind& kind, const void* field) {
    const void* const tag = static_cast<const char*>(field) + kind.tag_setting->field_offset;
    return kind.inner_settings[get_index(tag_kind(kind), tag)];
}

bool validate(const UnionKind& kind, const void* field) {
    // The order matters: `variant` indexes with the tag, which the first half has shown to be in
    // range.
    return setting_provider_internal_validate(*kind.tag_setting, field) &&
           setting_provider_internal_validate(variant(kind, field), field);
}

bool save(const UnionKind& kind, Slot slot, const void* field) {
    Json object = Json::object();
    if (!setting_provider_internal_save(object, *kind.tag_setting, field)) return false;
    if (!setting_provider_internal_save(object, variant(kind, field), field)) return false;
    slot.write_object(std::move(object));
    return true;
}

SettingLoadResult load(const UnionKind& kind, Slot slot, void* field) {
    const JsonRef object = slot.item();
    if (!object.is_object()) return slot.missing("union");
    const SettingProviderSetting& tag = *kind.tag_setting;
    // Calls the enum's load directly, not setting_provider_internal_load: that would replace a bad
    // tag by its default, and the members of one variant would then be read as those of another. A
    // bad tag resets the whole union instead. On success the tag is already in the field, where
    // `variant` reads it.
    if (load(tag_kind(kind), {object, tag.name}, static_cast<char*>(field) + tag.field_offset) !=
        SettingLoadResultOk) {
        return SettingLoadResultFailure;
    }
    // A fault inside the variant does not cost the tag, which is kept as loaded.
    const bool has_fallen_back =
        setting_provider_internal_load(object, variant(kind, field), field);
    return has_fallen_back ? SettingLoadResultFallback : SettingLoadResultOk;
}

void reset(const UnionKind& kind, Slot slot, void* field) {
    VESK_LOG_T(TAG, "Loading default for \"%s\" union...", slot.label());
    const JsonRef object = slot.fresh_object();
    // Taken from the description and not from the field, which may be null here.
    const uint32_t index = tag_kind(kind).default_value;
    setting_provider_internal_reset(object, *kind.tag_setting, field);
    setting_provider_internal_reset(object, kind.inner_settings[index], field);
}

/// Calls `action` with the setting's interface and the address of its field in `value`.
template <typename Void, typename Action>
auto dispatch(const SettingProviderSetting& setting, Void* value, Action action) {
    // Other kinds need a member of their own to write to; only structs and unions can use the
    // parent itself.
    vesk_check(setting.name || std::holds_alternative<StructKind>(setting.interface) ||
               std::holds_alternative<UnionKind>(setting.interface));
    using Byte = std::conditional_t<std::is_const_v<Void>, const char, char>;
    // Null has to stay null: with an offset added, the tests for a null field would no longer see
    // it.
    Void* const field = value ? static_cast<Byte*>(value) + setting.field_offset : nullptr;
    // Overload resolution picks the action for the kind that is held, so a new kind compiles only
    // with all four overloads.
    return std::visit([&](const auto& kind) { return action(kind, field); }, setting.interface);
}

} // namespace

bool setting_provider_internal_validate(const SettingProviderSetting& setting, const void* value) {
    return dispatch(setting, value,
                    [](const auto& kind, const void* field) { return validate(kind, field); });
}

bool setting_provider_internal_save(JsonRef json_node, const SettingProviderSetting& setting,
                                    const void* value) {
    return dispatch(setting, value, [&](const auto& kind, const void* field) {
        return save(kind, {json_node, setting.name}, field);
    });
}

bool setting_provider_internal_load(JsonRef json_node, const SettingProviderSetting& setting,
                                    void* value) {
    const SettingLoadResult result = dispatch(setting, value, [&](const auto& kind, void* field) {
        return load(kind, {json_node, setting.name}, field);
    });
    // The reset repairs field and document together. Fallback gives true as well, so the caller
    // knows that the document has changed and needs writing.
    if (result == SettingLoadResultFailure) {
        setting_provider_internal_reset(json_node, setting, value);
    }
    return result != SettingLoadResultOk;
}

void setting_provider_internal_reset(JsonRef json_node, const SettingProviderSetting& setting,
                                     void* value) {
    dispatch(setting, value, [&](const auto& kind, void* field) {
        reset(kind, {json_node, setting.name}, field);
    });
}
