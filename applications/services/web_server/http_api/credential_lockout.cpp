#include "applications/services/web_server/http_api/credential_lockout.h"

#include <algorithm>

namespace {

/// Of the failure that brings the count to `failures`.
uint64_t delay_ms(uint32_t failures) {
    const uint32_t doublings = failures - CredentialLockout::kLockoutAfter;
    // 2^12 s already passes the hour.
    if (doublings >= 12) return CredentialLockout::kMaxDelayMs;
    return std::min(CredentialLockout::kFirstDelayMs << doublings, CredentialLockout::kMaxDelayMs);
}

} // namespace

bool CredentialLockout::Entry::is_stale(uint64_t now_ms) const {
    return failures == 0 || now_ms >= checked_from_ms + kMaxDelayMs;
}

uint64_t CredentialLockout::remaining_ms(const CredentialLockoutAddress& address,
                                         uint64_t now_ms) const {
    const Entry* entry = entry_of(address, now_ms);
    if (!entry || entry->checked_from_ms <= now_ms) return 0;
    return entry->checked_from_ms - now_ms;
}

std::optional<uint64_t> CredentialLockout::record_failure(const CredentialLockoutAddress& address,
                                                          uint64_t now_ms) {
    Entry* entry = &newcomers_;
    if (const auto index = find(address)) {
        entry = &entries_[*index];
    } else if (const auto place = free_place(now_ms)) {
        entry = &entries_[*place];
        *entry = Entry{.address = address};
    } else if (newcomers_.is_stale(now_ms)) {
        newcomers_ = Entry{};
    }

    if (entry->failures < UINT32_MAX) ++entry->failures;
    if (entry->failures < kLockoutAfter) {
        entry->checked_from_ms = now_ms;
        return std::nullopt;
    }
    const uint64_t delay = delay_ms(entry->failures);
    entry->checked_from_ms = now_ms + delay;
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

std::optional<size_t> CredentialLockout::free_place(uint64_t now_ms) const {
    const auto found =
        std::ranges::find_if(entries_, [&](const Entry& entry) { return entry.is_stale(now_ms); });
    if (found == entries_.end()) return std::nullopt;
    return static_cast<size_t>(found - entries_.begin());
}

const CredentialLockout::Entry* CredentialLockout::entry_of(const CredentialLockoutAddress& address,
                                                            uint64_t now_ms) const {
    if (const auto index = find(address)) return &entries_[*index];
    return free_place(now_ms) ? nullptr : &newcomers_;
}
