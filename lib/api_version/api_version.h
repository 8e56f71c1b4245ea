/// The version of the device's local HTTP API, which the web server serves, the cloud link
/// announces and the app platform checks apps against. Constant: any thread, nothing blocks.
#pragma once

#include "lib/toolbox/semver.h"

#include <string>

inline constexpr SemVer web_server_api_version{27, 14, 0};

/// The local version as "major.minor.patch".
std::string web_server_get_api_version_string();

/// Whether this firmware offers all that a client written for `version` may use: true unless
/// `version` is newer than the local one.
bool web_server_is_api_version_compatible(const SemVer& version);
