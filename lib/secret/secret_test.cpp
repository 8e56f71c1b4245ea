/*
 * Checks that sealing can be undone, differs between calls, and that changed or shortened text is
 * refused.
 */
#include "lib/secret/secret.h"

#include "tests/support/firmware_test.h"

namespace {

FIRMWARE_TEST(Secret, ComesBackOnlyFromUndamagedOrPlainText) {
    const std::string stored = secret_protect("open sesame");
    EXPECT_EQ(stored.size(), secret_protected_length(11));
    EXPECT_NE(stored, secret_protect("open sesame"));
    EXPECT_EQ(secret_unprotect(stored), "open sesame");
    EXPECT_EQ(secret_unprotect("open sesame"), "open sesame");
    EXPECT_EQ(secret_unprotect(secret_protect("")), "");

    // Starts behind the prefix, so each digit of nonce, text and tag is changed once, and the text
    // is cut at each length from the bare prefix up.
    for (size_t at = stored.find(':') + 1; at < stored.size(); ++at) {
        std::string changed = stored;
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_FALSE(secret_unprotect(changed)) << at;
        EXPECT_FALSE(secret_unprotect(stored.substr(0, at))) << at;
    }
}

} // namespace
