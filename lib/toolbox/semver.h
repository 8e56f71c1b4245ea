#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SemVer {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

enum SemVerOrdering {
    SemVerOrderingEqual,
    SemVerOrderingNewer, ///< The first version is the newer one.
    SemVerOrderingOlder,
};

/// Accepts exactly three parts of 1 to 10 digits between two dots. A failure leaves the parts
/// before the bad one set.
bool semver_parse(SemVer* version, std::string_view text);
SemVerOrdering semver_compare(const SemVer& a, const SemVer& b);
std::string semver_to_string(const SemVer& version);
