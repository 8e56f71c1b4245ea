#pragma once
/// Keeps a structure in a versioned JSON file, {"version": n, "values": {...}}. Most owners want
/// the typed form in "settings_file.h". One thread at a time; blocks on the storage service.

#include "lib/setting_provider/setting_types.h"
#include "lib/vesk/vesk.h"

struct SettingProvider;

/// One step up, to `target_version`. Inside the callback, load, save and reset work on the document
/// that is being migrated instead of the file. If a step fails, everything falls back to defaults.
struct SettingProviderMigration {
    int target_version = 0;
    bool (*migrate_callback)(SettingProvider* provider) = nullptr;
};

/// "/data" in the path is resolved now, for the calling thread's app. `migrations` is not copied.
SettingProvider* setting_provider_alloc(const char* file_path, int settings_version,
                                        std::span<const SettingProviderMigration> migrations = {});
void setting_provider_free(SettingProvider* instance);
using SettingProviderPtr = vesk::Owned<SettingProvider, setting_provider_free>;

/// Always leaves `value` complete and valid. What is missing, damaged or out of range takes its
/// default, and the file is rewritten. False when that write fails, and when the file cannot be
/// read just now: it is then left alone, and `value` holds the defaults.
bool setting_provider_load(SettingProvider* instance, const SettingProviderSetting& setting,
                           void* value);
/// False when the write fails, or when a value is invalid, which leaves the file untouched.
bool setting_provider_save(SettingProvider* instance, const SettingProviderSetting& setting,
                           const void* value);
/// Writes the defaults to the file and, unless it is null, to `value`.
bool setting_provider_reset(SettingProvider* instance, const SettingProviderSetting& setting,
                            void* value);

/// Loads from the text of a settings file. False when it is no usable document (`value` is then
/// untouched) or when a setting fell back to its default.
bool setting_provider_load_document(SettingProvider* instance,
                                    const SettingProviderSetting& setting, std::string_view data,
                                    void* value);
/// Renders the text of a settings file. False, with `data` untouched, when a value is invalid.
bool setting_provider_save_document(SettingProvider* instance,
                                    const SettingProviderSetting& setting, const void* value,
                                    std::string* data);

/// For a migration that edits the stored "values" itself; stale after a nested save or reset.
JsonRef setting_provider_get_values(SettingProvider* instance);
