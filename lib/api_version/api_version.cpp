/*
 * Formats and compares against one compile-time constant, so neither function keeps state or needs
 * setting up.
 */
#include "lib/api_version/api_version.h"

std::string web_server_get_api_version_string() {
    return semver_to_string(web_server_api_version);
}

bool web_server_is_api_version_compatible(const SemVer& version) {
    return semver_compare(version, web_server_api_version) != SemVerOrderingNewer;
}
