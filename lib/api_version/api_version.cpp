#include "lib/api_version/api_version.h"

std::string api_version_local_string() {
    return semver_to_string(api_version_local);
}

bool api_version_is_compatible(const SemVer& version) {
    return semver_compare(version, api_version_local) != SemVerOrderingNewer;
}
