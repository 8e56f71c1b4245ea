/*
 * Keeps one structure in a JSON file by way of a document, `json_root`, that exists only while an
 * operation runs. Load parses the file, migrates it step by step, hands "values" to the
 * setting_provider_internal functions and writes back what changed; save and reset start from an
 * empty document. A migration callback may call these three again: they find a document in place,
 * work on it and leave the file to the outer operation.
 */
#include "lib/setting_provider/setting_provider.h"

#include "lib/storage/scoped_file.h"

#include <algorithm>

struct SettingProvider {
    std::string file_path;
    int settings_version;
    std::span<const SettingProviderMigration> migrations;
    vesk::Record<Storage> storage{RECORD_STORAGE};
    /// The document being worked on. An operation that finds one was called by a migration.
    Json json_root{};

    // Looked up afresh for each use, since a reset replaces the whole document.
    JsonRef json_values() { return json_root.edit("values"); }
};

namespace {

constexpr char TAG[] = "SettingProvider";
/// The file is read into memory; a larger one can only be damaged.
constexpr uint64_t kMaxFileSize = 128 * 1024;

enum MigrationResult {
    MigrationResultOk,
    MigrationResultSkipped, ///< Already current.
    MigrationResultFailure,
};

// Everything stored is dropped, also members that no setting describes. A nested save thereby
// writes the newest version number early; the remaining steps still run, as migrations_apply
// counts them in its own variable.
void json_structure_reset(SettingProvider& provider) {
    VESK_LOG_T(TAG, "Resetting settings JSON structure...");
    provider.json_root =
        Json::object().set("version", provider.settings_version).set("values", Json::object());
}

// Only checks; nothing is added or changed. The root comes first, because the other two are looked
// up in it.
bool json_structure_setup(JsonView root) {
    const char* fault = nullptr;
    if (!root.is_object()) {
        fault = "Missing or invalid JSON root object.";
    } else if (!root["version"].is_number()) {
        fault = "Missing or invalid \"version\" field.";
    } else if (!root["values"].is_object()) {
        fault = "Missing or invalid \"values\" field.";
    }
    if (fault) VESK_LOG_W(TAG, "%s", fault);
    return !fault;
}

/// False when the file may be intact but cannot be read now. A missing or damaged file gives true
/// and no document.
bool storage_parse_json(SettingProvider& provider) {
    const char* const path = provider.file_path.c_str();
    ScopedFile file{provider.storage.get(), path};
    if (file.error() == FSE_NOT_EXIST && storage_recover_file(provider.storage.get(), path)) {
        file = ScopedFile{provider.storage.get(), path};
    }
    if (!file) {
        VESK_LOG_W(TAG, "Failed to open file for read: \"%s\".", path);
        // A missing file is a normal first start and leads to defaults. After other errors the
        // caller must not overwrite what may still be there.
        return file.error() == FSE_NOT_EXIST;
    }
    const uint64_t size = file.size();
    // Counts as damaged: without a document, load starts from defaults and writes over the file.
    if (size > kMaxFileSize) return true;
    if (size == 0) {
        VESK_LOG_W(TAG, "File is empty: \"%s\".", path);
        // The error tells a file that is truly empty from one whose size could not be read.
        return file.error() == FSE_OK;
    }
    std::string text(static_cast<size_t>(size), '\0');
    // A short read must not reach the parser: the cut text would pass for damage, and defaults
    // would replace a good file.
    if (file.read(text.data(), text.size()) != text.size()) {
        VESK_LOG_W(TAG, "Failed to read file: \"%s\".", path);
        return false;
    }
    provider.json_root = Json::parse(text);
    return true;
}

bool storage_flush_json(SettingProvider& provider) {
    const char* const path = provider.file_path.c_str();
    bool is_created = false;
    if (storage_write_file(provider.storage.get(), path, provider.json_root.print_formatted(),
                           &is_created) == FSE_OK) {
        return true;
    }
    if (!is_created) {
        VESK_LOG_E(TAG, "Failed to open file for write: \"%s\".", path);
    } else {
        VESK_LOG_E(TAG, "Failed to write file: \"%s\".", path);
    }
    return false;
}

bool migrate_one_step(SettingProvider& provider, int from) {
    const int to = from + 1;
    // Rows are found by target, so their order in the table does not matter; of two rows with the
    // same target the first is used.
    const auto step = std::find_if(provider.migrations.begin(), provider.migrations.end(),
                                   [to](const auto& row) { return row.target_version == to; });
    if (step == provider.migrations.end()) {
        VESK_LOG_W(TAG, "Missing migration from: v.%d to: v.%d.", from, to);
        return false;
    }
    VESK_LOG_D(TAG, "Migrating from: v.%d to: v.%d...", from, to);
    if (step->migrate_callback(&provider)) return true;
    VESK_LOG_W(TAG, "Migration from: v.%d to: v.%d failed.", from, to);
    return false;
}

/// Also fails when the document is no settings document at all.
MigrationResult migrations_apply(SettingProvider& provider) {
    if (!json_structure_setup(provider.json_root)) return MigrationResultFailure;
    const int stored = *provider.json_root["version"].as_int();
    const int current = provider.settings_version;
    if (stored == current) {
        VESK_LOG_T(TAG, "Version is up to date: v.%d...", current);
        return MigrationResultSkipped;
    }
    // Steps lead only upwards, so a file with a newer version counts as unusable, and load
    // replaces it with defaults.
    if (stored > current) {
        VESK_LOG_W(TAG, "Stored version: v%d is newer than supported: v.%d.", stored, current);
        return MigrationResultFailure;
    }
    // From 1 to 3 this runs the step to 2 and then the step to 3. A failure in between leaves a
    // half migrated document, which callers must not use.
    for (int version = stored; version < current; ++version) {
        if (!migrate_one_step(provider, version)) return MigrationResultFailure;
    }
    // Set at the end, since a step may have replaced the root or left the old number in it.
    provider.json_root.set(provider.json_root["version"].key(), current);
    return MigrationResultOk;
}

/// Discards the document when the outermost operation ends.
class Operation : vesk::Pinned {
public:
    explicit Operation(SettingProvider* provider) : provider_{provider} {
        vesk_check(provider);
        // A document that exists by now belongs to an operation further out, so this is read
        // before the new operation creates its own.
        is_nested_ = static_cast<bool>(provider->json_root);
    }
    ~Operation() {
        if (!is_nested_) provider_->json_root = {};
    }

    bool is_nested() const { return is_nested_; }
    /// Writes the file, unless a migration is still at work on the document.
    bool commit() const { return is_nested_ || storage_flush_json(*provider_); }

private:
    SettingProvider* provider_;
    bool is_nested_ = false;
};

} // namespace

SettingProvider* setting_provider_alloc(const char* file_path, int settings_version,
                                        std::span<const SettingProviderMigration> migrations) {
    vesk_check(file_path && settings_version >= 1);
    auto* const provider = new SettingProvider{file_path, settings_version, migrations};
    storage_common_resolve_path_and_ensure_app_directory(provider->storage.get(),
                                                         &provider->file_path);
    return provider;
}

void setting_provider_free(SettingProvider* instance) {
    vesk_check(instance);
    delete instance;
}

bool setting_provider_load(SettingProvider* instance, const SettingProviderSetting& setting,
                           void* value) {
    vesk_check(value);
    const Operation operation{instance};
    VESK_LOG_T(TAG, "Loading, file: \"%s\"...", instance->file_path.c_str());

    // A nested load keeps this value: its document is already in memory and is being migrated by
    // the outer operation.
    MigrationResult migration = MigrationResultSkipped;
    if (!operation.is_nested()) {
        if (!storage_parse_json(*instance)) {
            // The defaults go into a throwaway object, so only `value` receives them and the file
            // stays as it is.
            setting_provider_internal_reset(Json::object(), setting, value);
            return false;
        }
        migration = migrations_apply(*instance);
        // A first start ends up here too, as there is no document. The empty values then make the
        // settings load their defaults.
        if (migration == MigrationResultFailure) json_structure_reset(*instance);
    }
    const bool is_repaired =
        setting_provider_internal_load(instance->json_values(), setting, value);
    // Nothing is written when the file was current and complete. A migration, a fresh document or
    // a single repaired setting calls for a write.
    return (migration == MigrationResultSkipped && !is_repaired) || operation.commit();
}

bool setting_provider_save(SettingProvider* instance, const SettingProviderSetting& setting,
                           const void* value) {
    vesk_check(value);
    const Operation operation{instance};
    VESK_LOG_T(TAG, "Saving, file: \"%s\"...", instance->file_path.c_str());
    // Done before saving, so that the file holds just what `setting` describes, without leftovers
    // of older layouts.
    json_structure_reset(*instance);
    return setting_provider_internal_save(instance->json_values(), setting, value) &&
           operation.commit();
}

bool setting_provider_reset(SettingProvider* instance, const SettingProviderSetting& setting,
                            void* value) {
    const Operation operation{instance};
    VESK_LOG_T(TAG, "Resetting, file: \"%s\"...", instance->file_path.c_str());
    json_structure_reset(*instance);
    setting_provider_internal_reset(instance->json_values(), setting, value);
    return operation.commit();
}

bool setting_provider_load_document(SettingProvider* instance,
                                    const SettingProviderSetting& setting, std::string_view data,
                                    void* value) {
    const Operation operation{instance};
    // A nested call would overwrite the document that a migration is working on.
    vesk_check(value && !operation.is_nested());
    instance->json_root = Json::parse(data);
    // Migration and repairs stay in memory; the settings file is not touched. An unusable document
    // ends the expression early, before `value` is written.
    return migrations_apply(*instance) != MigrationResultFailure &&
           !setting_provider_internal_load(instance->json_values(), setting, value);
}

bool setting_provider_save_document(SettingProvider* instance,
                                    const SettingProviderSetting& setting, const void* value,
                                    std::string* data) {
    const Operation operation{instance};
    vesk_check(value && data && !operation.is_nested());
    json_structure_reset(*instance);
    if (!setting_provider_internal_save(instance->json_values(), setting, value)) return false;
    *data = instance->json_root.print_formatted();
    return true;
}

JsonRef setting_provider_get_values(SettingProvider* instance) {
    // Outside an operation there is no document, so the call is fatal there.
    vesk_check(instance && instance->json_root);
    return instance->json_values();
}
