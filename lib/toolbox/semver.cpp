#include "lib/toolbox/semver.h"

#include "lib/toolbox/text.h"
#include "lib/vesk/check.h"
#include "lib/vesk/string.h"

#include <charconv>
#include <cinttypes>
#include <tuple>

namespace {

constexpr size_t kMaxDigits = 10;

bool parse_part(std::string_view text, uint32_t* part) {
    const char* const end = text.data() + text.size();
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.size() > kMaxDigits) return false;
    *part = value;
    return true;
}

} // namespace

bool semver_parse(SemVer* version, std::string_view text) {
    vesk_check(version);
    return parse_part(text_take_until(text, '.'), &version->major) &&
           parse_part(text_take_until(text, '.'), &version->minor) &&
           parse_part(text, &version->patch);
}

SemVerOrdering semver_compare(const SemVer& a, const SemVer& b) {
    const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
    if (order == 0) return SemVerOrderingEqual;
    return order > 0 ? SemVerOrderingNewer : SemVerOrderingOlder;
}

std::string semver_to_string(const SemVer& version) {
    return vesk::format("%" PRIu32 ".%" PRIu32 ".%" PRIu32, version.major, version.minor,
                        version.patch);
}
