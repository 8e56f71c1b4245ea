/*
 * Keeps a JSON object in memory between open and free, and serves typed reads and writes from it.
 * Opening loads the file or starts an empty object; reads may store a default, and each store
 * marks the instance as changed. The file is rewritten on free, and only when that mark is set.
 * The single-value functions run this whole sequence around one operation, so several values are
 * cheaper through one open instance.
 */
#include "lib/toolbox/json_config.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json.h"

struct JsonConfig {
    std::string file_path;
    Json root; ///< Empty until the file has been opened.
    bool write_pending = false;
};

namespace {

/// The file is held in memory, so one that can be no configuration is refused unread.
constexpr uint64_t kMaxFileSize = 128 * 1024;

// The root is still empty before a successful open, so reading or writing too early trips this
// assertion.
JsonView member(const JsonConfig* inst, const char* key) {
    vesk_assert(inst && inst->root && key);
    return inst->root[key];
}

// The old member is found ignoring case and deleted first, since set alone matches exactly and
// would leave both spellings. Writing "a" as 3 into {"A":1,"b":2} gives {"b":2,"a":3}: the member
// moves to the end and takes the new spelling.
JsonConfigStatus write(JsonConfig* inst, const char* key, Json value) {
    inst->root.detach(member(inst, key));
    inst->root.set(key, std::move(value));
    inst->write_pending = true;
    return JsonConfigStatusOk;
}

// A value of the wrong kind arrives here as no value, so a default replaces it in the tree as
// well. The result is Missing even when a default was stored. Without a default, the caller's
// variable keeps what it held.
template <typename Value, typename Stored, typename Default>
JsonConfigStatus read(JsonConfig* inst, const char* key, Value* val, std::optional<Stored> stored,
                      const Default* val_default) {
    vesk_assert(val);
    if (stored) {
        *val = static_cast<Value>(*stored);
        return JsonConfigStatusOk;
    }
    if (val_default) {
        *val = *val_default;
        write(inst, key, *val);
    }
    return JsonConfigStatusMissing;
}

// On a failed open the early return frees an instance with nothing pending, so the file is left
// unwritten. Releasing the pointer at the end lets the result of the write reach the caller.
JsonConfigStatus write_single(const char* file_path, const char* key, Json value) {
    JsonConfigPtr config{json_config_alloc()};
    if (json_config_open(config.get(), file_path) == JsonConfigStatusError) {
        return JsonConfigStatusError;
    }
    write(config.get(), key, std::move(value));
    return json_config_free(config.release());
}

} // namespace

JsonConfig* json_config_alloc() {
    return new JsonConfig{};
}

JsonConfigStatus json_config_free(JsonConfig* inst) {
    vesk_assert(inst);
    // Takes ownership first, so the instance is deleted on each way out, also when the write
    // fails.
    const std::unique_ptr<JsonConfig> config{inst};
    if (!config->write_pending) return JsonConfigStatusOk;
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const FS_Error error = storage_write_file(storage.get(), config->file_path.c_str(),
                                              config->root.print_formatted());
    return error == FSE_OK ? JsonConfigStatusOk : JsonConfigStatusError;
}

JsonConfigStatus json_config_open(JsonConfig* inst, const char* file_path) {
    // An instance opens one file in its life: a path that is already set trips the assertion.
    vesk_assert(inst && file_path && inst->file_path.empty());
    inst->file_path = file_path;

    const vesk::Record<Storage> storage{RECORD_STORAGE};
    storage_recover_file(storage.get(), file_path);
    ScopedFile file{storage.get(), file_path, FSAM_READ_WRITE, FSOM_OPEN_ALWAYS};
    const uint64_t size = file.size();
    // The limit also bounds the allocation below; a file of exactly 131072 bytes is still
    // accepted.
    if (file.error() != FSE_OK || size > kMaxFileSize) return JsonConfigStatusError;
    std::string text(static_cast<size_t>(size), '\0');
    if (file.read(text.data(), text.size()) != text.size()) return JsonConfigStatusError;

    // A newly created file is empty text, which parses to an empty document and fails the object
    // test, just as broken text or a top-level array does. All of them start over as an empty
    // object, and the pending mark replaces the file's content on free even if no key is written.
    inst->root = Json::parse(text);
    if (inst->root.is_object()) return JsonConfigStatusOk;
    inst->root = Json::object();
    inst->write_pending = true;
    return JsonConfigStatusMissing;
}

JsonConfigStatus json_config_read_int(JsonConfig* inst, const char* key, int* val,
                                      const int* val_default) {
    // A stored 2.9 is read as 2, while the tree keeps 2.9.
    return read(inst, key, val, member(inst, key).as_int(), val_default);
}

JsonConfigStatus json_config_read_number(JsonConfig* inst, const char* key, float* val,
                                         const float* val_default) {
    return read(inst, key, val, member(inst, key).as_number(), val_default);
}

JsonConfigStatus json_config_read_str(JsonConfig* inst, const char* key, std::string* val,
                                      const char* val_default) {
    // The shared reader dereferences its default, so it gets the address of the pointer, or null
    // when there is no default.
    return read(inst, key, val, member(inst, key).as_string(),
                val_default ? &val_default : nullptr);
}

JsonConfigStatus json_config_write_int(JsonConfig* inst, const char* key, int val) {
    return write(inst, key, val);
}

JsonConfigStatus json_config_write_number(JsonConfig* inst, const char* key, float val) {
    // The float is widened to double exactly, so 0.1f reaches the file as about 0.10000000149 and
    // reads back as the same float.
    return write(inst, key, val);
}

JsonConfigStatus json_config_write_bool(JsonConfig* inst, const char* key, bool val) {
    return write(inst, key, val);
}

JsonConfigStatus json_config_write_str(JsonConfig* inst, const char* key, const char* val) {
    // The text is copied into the tree; it must not be null, because its length is measured.
    return write(inst, key, val);
}

JsonConfigStatus json_config_read_single_number(const char* file_path, const char* key, float* val,
                                                const float* val_default) {
    const JsonConfigPtr config{json_config_alloc()};
    if (json_config_open(config.get(), file_path) != JsonConfigStatusError) {
        // The instance is freed after this read, and only then does a default stored by it reach
        // the file. The status returned is that of the read, not of the write.
        return json_config_read_number(config.get(), key, val, val_default);
    }
    // There is no tree to store into after a failed open, so the default goes to the caller alone.
    if (val_default) *val = *val_default;
    return JsonConfigStatusError;
}

JsonConfigStatus json_config_write_single_int(const char* file_path, const char* key, int val) {
    return write_single(file_path, key, val);
}

JsonConfigStatus json_config_write_single_number(const char* file_path, const char* key,
                                                 float val) {
    return write_single(file_path, key, val);
}

JsonConfigStatus json_config_write_single_str(const char* file_path, const char* key,
                                              const char* val) {
    return write_single(file_path, key, val);
}
