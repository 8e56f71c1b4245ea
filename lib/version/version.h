/// The build version record.
#pragma once

#include <cstdint>

struct Version {
    uint16_t magic = 0xBE40;
    /// The format of this record.
    uint8_t major = 1;
    uint8_t minor = 1;

    /// Eight hexadecimal digits.
    const char* git_hash;
    const char* git_branch;
    /// "YYYY-MM-DD".
    const char* build_date;
    /// The release name, such as "r1034".
    const char* version;
    /// The hardware that the image was built for.
    uint8_t target;
    bool build_is_dirty;
    const char* firmware_origin;
    const char* git_origin;
};

/// The running firmware's record.
const Version* version_get();

/// A null `version` means the running firmware, whose dirty flag then reads false.
const char* version_get_githash(const Version* version);
const char* version_get_gitbranch(const Version* version);
const char* version_get_gitbranchnum(const Version* version);
const char* version_get_builddate(const Version* version);
const char* version_get_version(const Version* version);
uint8_t version_get_target(const Version* version);
bool version_get_dirty_flag(const Version* version);
const char* version_get_firmware_origin(const Version* version);
const char* version_get_git_origin(const Version* version);
