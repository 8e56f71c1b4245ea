#pragma once
/// Checksums of files. All block on the storage service.

#include "lib/storage/storage.h"

#include <cstdint>
#include <functional>
#include <string>

using FileCrcProgressCb = std::function<void(uint8_t percent)>;

/// The CRC-32 of an open file, from its start. After a read error it covers only what was read.
uint32_t crc32_calc_file(File* file, const FileCrcProgressCb& progress_cb = nullptr);

/// These open `path` on the closed handle `file` and close it again. `file_error` may be null.
/// The string forms give lower-case hexadecimal digits, and only on success.
bool md5_calc_file(File* file, const char* path, uint8_t output[16], FS_Error* file_error);
bool md5_string_calc_file(File* file, const char* path, std::string* output, FS_Error* file_error);
bool sha256_calc_file(File* file, const char* path, uint8_t output[32], FS_Error* file_error);
bool sha256_string_calc_file(File* file, const char* path, std::string* output,
                             FS_Error* file_error);
