/// The version of the device's local HTTP API, which the web server serves, the cloud link
/// announces and the app platform checks apps against. Constant: any thread, nothing blocks.
#pragma once

#include "lib/toolbox/semver.h"

#include <string>

inline constexpr SemVer api_version_local{27, 14, 0};

/// The local version as "major.minor.patch".
std::string api_version_local_string();

/// Whether this firmware offers all that a client written for `version` may use: true unless
/// `version` is newer than the local one.
bool api_version_is_compatible(const SemVer& version);
