/*
 * Reads an app's settings schema and keeps a value for each setting in one block of memory that
 * the setting provider loads and saves. Layout walks the schema first, turning its nodes into a
 * tree of descriptors and giving each value an offset in the block. Load, save, reset, export and
 * import then pass the same tree and block to the provider. The fields handed out point straight
 * into the block, so an edit needs no copying back. Descriptors and slots borrow from the schema,
 * which must outlive them.
 */
#include "lib/js_app/js_app_settings_storage.h"

#include "lib/js_app/js_app.h"
#include "lib/js_app/js_app_settings.h"
#include "lib/setting_provider/setting_provider.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/text.h"

#include <list>

namespace {

constexpr char TAG[] = "JsAppSettingsStorage";

// This bound also keeps the later arithmetic small: 32 KiB times 24 is 768 KiB, far from
// overflowing, and the size fits a size_t.
constexpr uint64_t kMaxSchemaSize = 32 * 1024;
/// While it is parsed, a schema takes up to so many times its size of the heap.
constexpr uint64_t kSchemaExpansion = 24;

// The coordinates are written in the mode Fixed only, because in Auto they are NaN, for which JSON
// has no number.
bool serialize_geo(const void* field, JsonRef object) {
    const auto& place = *static_cast<const JsAppSettingsGeoValue*>(field);
    if (!place.is_valid()) return false;
    object.set("mode", js_app_settings_geo_mode_format(place.mode)).set("name", place.name);
    if (place.mode == JsAppSettingsGeoModeFixed) {
        object.set("lat", place.latitude).set("lon", place.longitude);
    }
    return true;
}

// Works on a local copy, so a refused item leaves the field as it was. A missing or non-numeric
// coordinate becomes NaN, which is_valid() accepts in Auto and refuses in Fixed.
bool deserialize_geo(JsonView item, void* field) {
    JsAppSettingsGeoValue place;
    place.latitude = item["lat"].as_number().value_or(NAN);
    place.longitude = item["lon"].as_number().value_or(NAN);
    const bool is_valid =
        js_app_settings_geo_mode_parse(item["mode"].as_string().value_or(""), &place.mode) &&
        text_copy(place.name, item["name"].as_string().value_or("")) && place.is_valid();
    if (is_valid) *static_cast<JsAppSettingsGeoValue*>(field) = place;
    return is_valid;
}

// Format and Parse are template arguments, not parameters, so the lambdas can call them without
// capturing anything.
template <class T, auto Format, auto Parse>
SettingProviderCustomInterface stored_as_text(const T& default_value) {
    return {nullptr,
            [](const void* field, std::string* text) {
                *text = Format(*static_cast<const T*>(field));
                return true;
            },
            [](const char* text, void* field) { return Parse(text, static_cast<T*>(field)); },
            SettingDefault{default_value}};
}

/// Turns a schema into descriptors for the setting provider, and gives each value a slot in one
/// block. Every offset counts from the start of that block, so groups have the offset 0.
class Layout {
public:
    // The node pointer leads into the schema's own vectors, so these must not be changed or moved
    // while slots exist.
    struct Slot {
        const JsAppSettingsNode* node;
        size_t offset;
    };

    // Goes depth first: a group node comes back here with its own nodes, so slots end up in schema
    // order across all levels. The names are borrowed, not copied.
    SettingProviderSetting describe(const char* name, const std::vector<JsAppSettingsNode>& nodes) {
        SettingProviderStructInterface group;
        for (const JsAppSettingsNode& node : nodes) {
            group.inner_settings.push_back(
                std::visit([&](const auto& data) { return describe(node, data); }, node.data));
        }
        return {name, std::move(group)};
    }

    std::vector<Slot> slots;
    size_t words = 0;

private:
    using Node = JsAppSettingsNode;

    // Rounds each size up to whole 8-byte words, so every value starts on an 8-byte boundary. A
    // bool followed by a 9-byte string gets the offsets 0 and 8, and the next value starts at 24.
    SettingProviderSetting place(const Node& node, size_t size, auto interface) {
        slots.push_back({&node, words * sizeof(uint64_t)});
        words += (size + sizeof(uint64_t) - 1) / sizeof(uint64_t);
        return {node.id.c_str(), std::move(interface), slots.back().offset};
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsBoolData& data) {
        return place(node, sizeof(bool), SettingProviderBoolInterface{nullptr, data.default_value});
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsIntData& data) {
        // The callback refers to the limits inside the schema node, so it may only be called while
        // the schema exists.
        const auto accepts = [&data](int value) { return data.accepts(value); };
        return place(node, sizeof(int), SettingProviderIntInterface{accepts, data.default_value});
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsStringData& data) {
        // The lengths in the schema leave out the terminator, hence the extra byte: a max_length
        // of 8 reserves 9 bytes.
        const SettingProviderStringInterface text{
            .is_valid_callback = [&data](const char* value) { return data.accepts(value); },
            .default_value = data.default_value.c_str(),
            .max_size = data.max_length + 1,
            .is_secret = data.is_sensitive};
        return place(node, text.max_size, text);
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsEnumData& data) {
        // The names live in a list because its elements stay where they are when more enums are
        // added; a vector of vectors would move them.
        std::vector<const char*>& names = enum_names_.emplace_back();
        for (const auto& option : data.options) names.push_back(option.value.c_str());
        return place(node, sizeof(uint32_t),
                     SettingProviderEnumInterface{names, sizeof(uint32_t), data.default_index});
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsColorData& data) {
        return place(
            node, sizeof(Color),
            stored_as_text<Color, js_app_settings_color_format, js_app_settings_color_parse>(
                data.default_value));
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsTimeData& data) {
        return place(node, sizeof(JsAppSettingsTimeValue),
                     stored_as_text<JsAppSettingsTimeValue, js_app_settings_time_format,
                                    js_app_settings_time_parse>(data.default_value));
    }

    SettingProviderSetting describe(const Node& node, const JsAppSettingsGeoData& data) {
        return place(node, sizeof(JsAppSettingsGeoValue),
                     SettingProviderRawInterface{nullptr, serialize_geo, deserialize_geo,
                                                 SettingDefault{data.default_value}});
    }

    // A group takes no slot of its own; only the settings inside it use space in the block.
    SettingProviderSetting describe(const Node& node, const JsAppSettingsGroupData& data) {
        return describe(node.id.c_str(), data.nodes);
    }

    std::list<std::vector<const char*>> enum_names_;
};

// Writes to `schema` only on success; on every other path the caller's object stays untouched.
JsAppSettingsStorageStatus read_schema(Storage* storage, const char* path, JsAppSettings& schema) {
    ScopedFile file{storage, path};
    if (!file) {
        // An app without a schema is a normal case, so it gets its own status and no log entry.
        if (file.error() == FSE_NOT_EXIST) return JsAppSettingsStorageStatusSchemaMissing;
        VESK_LOG_E(TAG, "Failed to open schema file %s", path);
        return JsAppSettingsStorageStatusStorageFailure;
    }
    const uint64_t size = file.size();
    if (size == 0 || size > kMaxSchemaSize) {
        VESK_LOG_E(TAG, "Schema file %s is %s", path, size == 0 ? "empty" : "too large");
        return JsAppSettingsStorageStatusSchemaInvalid;
    }
    // Checked before the text is allocated, so a schema that might exhaust the heap is turned down
    // while that can still be reported. A file of 30 KiB needs 720 KiB free.
    if (size * kSchemaExpansion > memmgr_get_free_heap()) {
        VESK_LOG_E(TAG, "No memory for schema file %s", path);
        return JsAppSettingsStorageStatusStorageFailure;
    }
    std::string text(static_cast<size_t>(size), '\0');
    if (file.read(text.data(), text.size()) != text.size()) {
        VESK_LOG_E(TAG, "Failed to read schema file %s", path);
        return JsAppSettingsStorageStatusStorageFailure;
    }
    std::optional<JsAppSettings> parsed = js_app_settings_parse(text);
    if (!parsed) return JsAppSettingsStorageStatusSchemaInvalid;
    schema = std::move(*parsed);
    return JsAppSettingsStorageStatusOk;
}

} // namespace

// The members point into one another, so the object must stay at one address.
struct JsAppSettingsStorage : vesk::Pinned {
    // The body runs after all members are initialized, so the slots are complete and the block has
    // its final size. Dividing an offset by 8 gives the index of its word.
    JsAppSettingsStorage(JsAppSettings schema, const std::string& path)
        : settings{std::move(schema)}, provider{
                                           setting_provider_alloc(path.c_str(), settings.version)} {
        for (const Layout::Slot& slot : layout.slots) {
            fields.push_back({*slot.node, &values[slot.offset / sizeof(uint64_t)]});
        }
    }

    // The order of declaration matters from here on: the provider needs the version in the schema,
    // `root` fills the layout from the schema, and `values` takes its size from the finished
    // layout.
    const JsAppSettings settings;
    const SettingProviderPtr provider;
    Layout layout;
    const SettingProviderSetting root = layout.describe(nullptr, settings.nodes);
    // Starts as zero bytes, not as the defaults of the schema. It must never be resized, since the
    // fields point into it.
    std::vector<uint64_t> values = std::vector<uint64_t>(layout.words);
    std::vector<JsAppSettingsField> fields;
};

// Sets `status` on every return. The schema is read before the data directory is made, so an app
// without settings causes no directory to be created.
JsAppSettingsStorage* js_app_settings_storage_alloc(const char* app_id,
                                                    JsAppSettingsStorageStatus* status) {
    vesk_check(app_id && status);
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const std::string path = vesk::format("%s/%s/appmeta/settings.json", kJsAppsFolder, app_id);
    JsAppSettings schema;
    *status = read_schema(storage.get(), path.c_str(), schema);
    if (*status != JsAppSettingsStorageStatusOk) return nullptr;

    if (!storage_simply_mkpath(storage.get(), kJsAppDataFolder)) {
        VESK_LOG_W(TAG, "Failed to create data directory: \"%s\".", kJsAppDataFolder);
        *status = JsAppSettingsStorageStatusStorageFailure;
        return nullptr;
    }
    return new JsAppSettingsStorage{std::move(schema),
                                    vesk::format("%s/%s.settings.json", kJsAppDataFolder, app_id)};
}

void js_app_settings_storage_free(JsAppSettingsStorage* storage) {
    delete storage;
}

// The offsets in the tree count from the start of the block, so its first byte is the base address
// here and in the calls below.
bool js_app_settings_storage_load(JsAppSettingsStorage* storage) {
    return setting_provider_load(storage->provider.get(), storage->root, storage->values.data());
}

bool js_app_settings_storage_save(JsAppSettingsStorage* storage) {
    return setting_provider_save(storage->provider.get(), storage->root, storage->values.data());
}

bool js_app_settings_storage_reset(JsAppSettingsStorage* storage) {
    return setting_provider_reset(storage->provider.get(), storage->root, storage->values.data());
}

bool js_app_settings_storage_export(JsAppSettingsStorage* storage, std::string* text) {
    return setting_provider_save_document(storage->provider.get(), storage->root,
                                          storage->values.data(), text);
}

// Uses the same descriptors as loading from the file does, so the same limits hold for imported
// values.
bool js_app_settings_storage_import(JsAppSettingsStorage* storage, std::string_view text) {
    return setting_provider_load_document(storage->provider.get(), storage->root, text,
                                          storage->values.data());
}

// The span and its pointers stay good until the storage is freed; loading or importing changes the
// values behind them in place.
std::span<const JsAppSettingsField>
js_app_settings_storage_get_fields(JsAppSettingsStorage* storage) {
    return storage->fields;
}
