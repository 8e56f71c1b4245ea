#include "lib/storage/storage.h"

#include <array>

const char* storage_error_get_desc(FS_Error error) {
    static constexpr std::array texts{
        "OK",
        "filesystem not ready",
        "file/dir already exist",
        "file/dir not exist",
        "invalid parameter",
        "access denied",
        "invalid name/path",
        "internal error",
        "function not implemented",
        "file is already open",
    };
    return error < texts.size() ? texts[error] : "unknown error";
}

const char* storage_file_get_error_desc(const File* file) {
    return storage_error_get_desc(storage_file_get_error(file));
}

const char* sd_api_get_fs_type_text(SDFsType type) {
    static constexpr std::array texts{"UNKNOWN", "FAT12", "FAT16", "FAT32", "EXFAT"};
    return texts[type < texts.size() ? type : FST_UNKNOWN];
}
