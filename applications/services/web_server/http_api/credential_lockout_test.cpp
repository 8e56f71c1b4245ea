#include "applications/services/web_server/http_api/credential_lockout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CredentialLockoutAddress address(uint8_t last) {
    return {192, 168, 76, last};
}

/// Fails `count` times, each at the moment the address may be checked again.
std::vector<uint64_t> delays(CredentialLockout& lockout, const CredentialLockoutAddress& client,
                             int count, uint64_t& now) {
    std::vector<uint64_t> found;
    for (int i = 0; i < count; ++i) {
        now += lockout.remaining_ms(client, now);
        found.push_back(lockout.record_failure(client, now).value_or(0));
    }
    return found;
}

TEST(CredentialLockout, DelaysDoubleFromTheFifthFailureUpToAnHour) {
    CredentialLockout lockout;
    uint64_t now = 10'000;
    const std::vector<uint64_t> expected{0,         0,         0,         0,        1'000,
                                         2'000,     4'000,     8'000,     16'000,   32'000,
                                         64'000,    128'000,   256'000,   512'000,  1'024'000,
                                         2'048'000, 3'600'000, 3'600'000, 3'600'000};
    EXPECT_EQ(delays(lockout, address(7), 19, now), expected);

    EXPECT_EQ(lockout.remaining_ms(address(7), now + 600'000), 3'000'000U);
    EXPECT_EQ(lockout.remaining_ms(address(7), now + 3'600'000), 0U);
    EXPECT_EQ(lockout.remaining_ms(address(8), now), 0U);
}

TEST(CredentialLockout, OnlyASuccessForgivesAnAddress) {
    CredentialLockout lockout;
    uint64_t now = 0;
    delays(lockout, address(7), 6, now);
    // The end of a delay lifts it, and the next failure costs twice as much.
    now += 10'000'000;
    EXPECT_EQ(lockout.remaining_ms(address(7), now), 0U);
    EXPECT_EQ(lockout.record_failure(address(7), now), 4'000U);

    lockout.record_success(address(7));
    EXPECT_EQ(lockout.remaining_ms(address(7), now), 0U);
    EXPECT_EQ(delays(lockout, address(7), 5, now), (std::vector<uint64_t>{0, 0, 0, 0, 1'000}));
}

CredentialLockoutAddress newcomer(int index) {
    return {10, 0, static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
}

TEST(CredentialLockout, ACrowdOfAddressesCannotPushEachOtherOut) {
    CredentialLockout lockout;
    uint64_t now = 0;
    delays(lockout, address(1), 10, now);
    ASSERT_EQ(lockout.remaining_ms(address(1), now), 32'000U);

    // Fifteen find a place of their own; the rest share one count, which soon locks them all out.
    std::vector<uint64_t> waits;
    for (int index = 0; index < 25; ++index) {
        if (lockout.remaining_ms(newcomer(index), ++now) == 0) {
            lockout.record_failure(newcomer(index), now);
        }
        waits.push_back(lockout.remaining_ms(newcomer(index), now));
    }
    std::vector<uint64_t> expected(19, 0);
    for (uint64_t wait = 1000; wait > 994; --wait) expected.push_back(wait);
    EXPECT_EQ(waits, expected);
    // One of them who knows the key does not forgive the others.
    lockout.record_success(newcomer(24));
    EXPECT_EQ(lockout.remaining_ms(newcomer(30), now), 995U);
    EXPECT_EQ(lockout.remaining_ms(address(1), now), 32'000U - 25);

    // An hour after its last chance, an address may make way, but no sooner.
    now += CredentialLockout::kMaxDelayMs;
    EXPECT_EQ(lockout.record_failure(newcomer(500), now), std::nullopt);
    EXPECT_EQ(lockout.record_failure(address(1), now), 64'000U);
}

} // namespace
