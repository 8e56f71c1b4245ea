/// The values of an installed app's settings, kept in a settings file that follows its schema.
/// A storage belongs to one thread at a time; alloc, load, save and reset block on the card.
#pragma once

#include "lib/vesk/base.h"

#include <span>
#include <string>
#include <string_view>

struct JsAppSettingsNode;
struct JsAppSettingsStorage;

enum JsAppSettingsStorageStatus : uint8_t {
    JsAppSettingsStorageStatusOk,
    JsAppSettingsStorageStatusSchemaMissing, ///< The app has no settings.
    JsAppSettingsStorageStatusSchemaInvalid,
    JsAppSettingsStorageStatusStorageFailure,
};

/// Reads the schema, but no values yet. Null unless `status` becomes Ok. `app_id` must be valid.
JsAppSettingsStorage* js_app_settings_storage_alloc(const char* app_id,
                                                    JsAppSettingsStorageStatus* status);
void js_app_settings_storage_free(JsAppSettingsStorage* storage);
using JsAppSettingsStoragePtr = vesk::Owned<JsAppSettingsStorage, js_app_settings_storage_free>;

/// These three follow the rules of the setting provider.
bool js_app_settings_storage_load(JsAppSettingsStorage* storage);
bool js_app_settings_storage_save(JsAppSettingsStorage* storage);
bool js_app_settings_storage_reset(JsAppSettingsStorage* storage);

/// The values as the text of a settings file: {"version": n, "values": {...}}.
bool js_app_settings_storage_export(JsAppSettingsStorage* storage, std::string* text);
/// Takes the values from such a text, without saving. False if any is missing or invalid.
bool js_app_settings_storage_import(JsAppSettingsStorage* storage, std::string_view text);

/// A setting that has a value, for editing in place. `value` is what the node's default is, except
/// that a string is a terminated `char` array.
struct JsAppSettingsField {
    const JsAppSettingsNode& node;
    void* value;

    template <class T>
    T& as() const {
        return *static_cast<T*>(value);
    }
};

/// In the order of the schema, with the fields of each group in its place.
std::span<const JsAppSettingsField>
js_app_settings_storage_get_fields(JsAppSettingsStorage* storage);
