#include "applications/services/web_server/http_api/credential_lockout.h"

#include <algorithm>
#include <utility>

namespace {

/// Of the failure that brings the count to `failures`.
uint64_t delay_ms(uint32_t failures) {
    const uint32_t doublings = failures - CredentialLockout::kLockoutAfter;
    // 2^12 s already passes the hour.
    if (doublings >= 12) return CredentialLockout::kMaxDelayMs;
    return std::min(CredentialLockout::kFirstDelayMs << doublings, CredentialLockout::kMaxDelayMs);
}

} // namespace

uint64_t CredentialLockout::remaining_ms(const CredentialLockoutAddress& address,
                                         uint64_t now_ms) const {
    const auto index = find(address);
    if (!index) return 0;
    const uint64_t from_ms = entries_[*index].checked_from_ms;
    return from_ms > now_ms ? from_ms - now_ms : 0;
}

std::optional<uint64_t> CredentialLockout::record_failure(const CredentialLockoutAddress& address,
                                                          uint64_t now_ms) {
    Entry& entry = place_for(address);
    if (entry.failures < UINT32_MAX) ++entry.failures;
    if (entry.failures < kLockoutAfter) {
        entry.checked_from_ms = now_ms;
        return std::nullopt;
    }
    const uint64_t delay = delay_ms(entry.failures);
    entry.checked_from_ms = now_ms + delay;
    return delay;
}

void CredentialLockout::record_success(const CredentialLockoutAddress& address) {
    if (const auto index = find(address)) entries_[*index] = Entry{};
}

std::optional<size_t> CredentialLockout::find(const CredentialLockoutAddress& address) const {
    const auto found = std::ranges::find_if(entries_, [&](const Entry& entry) {
        return entry.failures > 0 && entry.address == address;
    });
    if (found == entries_.end()) return std::nullopt;
    return static_cast<size_t>(found - entries_.begin());
}

CredentialLockout::Entry& CredentialLockout::place_for(const CredentialLockoutAddress& address) {
    if (const auto index = find(address)) return entries_[*index];
    // A free place has failures 0 and so comes first.
    Entry& place = *std::ranges::min_element(entries_, [](const Entry& a, const Entry& b) {
        return std::pair{a.failures > 0, a.checked_from_ms} <
               std::pair{b.failures > 0, b.checked_from_ms};
    });
    place = Entry{.address = address};
    return place;
}
