#pragma once
/// A flat JSON object of named values in a file, for files that need no version. It is held in
/// memory while open and written back only if it changed. One thread; blocks on the storage
/// service.

#include "lib/vesk/vesk.h"

#include <string>

struct JsonConfig;

enum JsonConfigStatus {
    JsonConfigStatusOk,
    JsonConfigStatusMissing, ///< The key, or the whole content, was missing or unusable.
    JsonConfigStatusError,   ///< The file could not be read or written.
};

JsonConfig* json_config_alloc();
/// Writes the file if anything changed, and returns how that went.
JsonConfigStatus json_config_free(JsonConfig* inst);
/// To learn the result of the write, call `json_config_free(config.release())`.
using JsonConfigPtr = vesk::Owned<JsonConfig, json_config_free>;

/// Creates a missing file and takes a damaged one as empty (both Missing). After Error the instance
/// may only be freed.
JsonConfigStatus json_config_open(JsonConfig* inst, const char* file_path);

/// Missing when `key` holds no value of that kind. The default, unless null, is then stored both in
/// `val` and under the key.
JsonConfigStatus json_config_read_int(JsonConfig* inst, const char* key, int* val,
                                      const int* val_default);
JsonConfigStatus json_config_read_number(JsonConfig* inst, const char* key, float* val,
                                         const float* val_default);
JsonConfigStatus json_config_read_str(JsonConfig* inst, const char* key, std::string* val,
                                      const char* val_default);

JsonConfigStatus json_config_write_int(JsonConfig* inst, const char* key, int val);
JsonConfigStatus json_config_write_number(JsonConfig* inst, const char* key, float val);
JsonConfigStatus json_config_write_bool(JsonConfig* inst, const char* key, bool val);
JsonConfigStatus json_config_write_str(JsonConfig* inst, const char* key, const char* val);

/// Open, one operation and free, in one call.
JsonConfigStatus json_config_read_single_number(const char* file_path, const char* key, float* val,
                                                const float* val_default);
JsonConfigStatus json_config_write_single_int(const char* file_path, const char* key, int val);
JsonConfigStatus json_config_write_single_number(const char* file_path, const char* key, float val);
JsonConfigStatus json_config_write_single_str(const char* file_path, const char* key,
                                              const char* val);
