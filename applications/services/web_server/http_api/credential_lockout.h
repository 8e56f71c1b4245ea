/// Slows down whoever guesses credentials. After a few wrong ones in a row from one address, that
/// address's credentials are refused unchecked until a delay has passed, and each further wrong one
/// doubles the delay, up to an hour. Only a right credential forgives the address: were the end of
/// a delay to forgive it as well, the delay could never grow. Pure; the caller gives the time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

/// An IPv4 address in its first four bytes, or an IPv6 address.
using CredentialLockoutAddress = std::array<uint8_t, 16>;

class CredentialLockout {
public:
    /// The wrong credential in a row that starts the first delay.
    static constexpr uint32_t kLockoutAfter = 5;
    static constexpr uint64_t kFirstDelayMs = 1000;
    static constexpr uint64_t kMaxDelayMs = 3'600'000;
    /// Addresses remembered at once. A newcomer may take the place of one that has been quiet for
    /// an hour since it could try again. When there is none, the newcomers share one count, so that
    /// a crowd of addresses cannot push each other out to start afresh.
    static constexpr size_t kMaxAddresses = 16;

    /// How long the address must still wait before its credentials are checked; 0 if they may be.
    uint64_t remaining_ms(const CredentialLockoutAddress& address, uint64_t now_ms) const;

    /// A wrong credential that was checked. Gives the delay that it starts, if it starts one.
    std::optional<uint64_t> record_failure(const CredentialLockoutAddress& address,
                                           uint64_t now_ms);

    /// A right credential: the address starts afresh, unless it shares the newcomers' count.
    void record_success(const CredentialLockoutAddress& address);

private:
    struct Entry {
        CredentialLockoutAddress address{};
        uint32_t failures = 0; ///< 0 for a free place.
        uint64_t checked_from_ms = 0;

        bool is_stale(uint64_t now_ms) const;
    };

    std::optional<size_t> find(const CredentialLockoutAddress& address) const;
    std::optional<size_t> free_place(uint64_t now_ms) const;
    const Entry* entry_of(const CredentialLockoutAddress& address, uint64_t now_ms) const;

    std::array<Entry, kMaxAddresses> entries_{};
    Entry newcomers_;
};
