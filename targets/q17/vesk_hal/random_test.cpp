/*
 * Checks the bounds of a buffer fill and the recovery from generator errors.
 */
#include "vesk_hal/random.h"

#include <array>

#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

FIRMWARE_TEST(Random, FillsExactlyWhatWasAskedFor) {
    std::array<uint8_t, 8> touched{};
    for (int round = 0; round < 16; ++round) {
        std::array<uint8_t, 8> bytes{};
        // Starts off a word boundary with a length that is no multiple of 4; the bytes at both
        // ends must stay 0.
        vesk_hal_random_fill_buf(&bytes[1], 6);
        // Sixteen rounds, because a single random byte may well be 0.
        for (size_t i = 0; i < bytes.size(); ++i) touched[i] |= bytes[i] != 0;
    }
    EXPECT_EQ(touched, (std::array<uint8_t, 8>{0, 1, 1, 1, 1, 1, 1, 0}));
}

FIRMWARE_TEST(Random, RecoversFromErrorsWithoutUsingTheBadWords) {
    for (const char* error : {"rng_error=clock", "rng_error=seed"}) {
        test::set(error);
        EXPECT_NE(vesk_hal_random_get(), 0U);
    }
}

} // namespace
