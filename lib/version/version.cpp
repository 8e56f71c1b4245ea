#include "lib/version/version.h"

namespace {

const Version& or_running(const Version* version) {
    return version ? *version : *version_get();
}

} // namespace

const char* version_get_githash(const Version* version) {
    return or_running(version).git_hash;
}

const char* version_get_gitbranch(const Version* version) {
    return or_running(version).git_branch;
}

const char* version_get_builddate(const Version* version) {
    return or_running(version).build_date;
}

const char* version_get_version(const Version* version) {
    return or_running(version).version;
}

const char* version_get_firmware_origin(const Version* version) {
    return or_running(version).firmware_origin;
}

const char* version_get_git_origin(const Version* version) {
    return or_running(version).git_origin;
}

const char* version_get_gitbranchnum(const Version*) {
    return "0";
}

uint8_t version_get_target(const Version* version) {
    return or_running(version).target;
}

bool version_get_dirty_flag(const Version* version) {
    return version && version->build_is_dirty;
}
