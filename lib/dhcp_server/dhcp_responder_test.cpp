#include "lib/dhcp_server/dhcp_responder.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return __builtin_bit_cast(uint32_t, std::array<uint8_t, 4>{a, b, c, d});
}

Bytes message(uint8_t host, const Bytes& options) {
    Bytes bytes{1, 1, 6, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0, 9, 0x80, 0};
    bytes.resize(236);
    bytes[33] = host;
    bytes.insert(bytes.end(), {99, 130, 83, 99});
    bytes.insert(bytes.end(), options.begin(), options.end());
    return bytes;
}

class DhcpResponderTest : public testing::Test {
protected:
    /// The last byte of the address granted; 0 for silence.
    int granted(const Bytes& request) {
        const auto reply = server.answer(request);
        return reply ? (*reply)[19] : 0;
    }
    int discover(uint8_t host) { return granted(message(host, {53, 1, 1, 255})); }
    int request(uint8_t host, uint8_t last) {
        return granted(message(host, {53, 1, 3, 50, 4, 10, 0, 4, last, 255}));
    }

    DhcpResponder server{
        {.domain = "usb", .max_lease_count = 3}, address(10, 0, 4, 20), address(255, 255, 255, 0)};
};

TEST_F(DhcpResponderTest, OfferIsTheRequestWithAnAddressAndOurOptions) {
    Bytes expected =
        message(7, {53, 1, 2,   54,  4,   10, 0,  4, 20,  51,  4,   0,  1, 0x51, 0x80, //
                    1,  4, 255, 255, 255, 0,  15, 3, 'u', 's', 'b', 255});
    expected[0] = 2;
    expected[9] = expected[10] = 0;
    expected[16] = 10, expected[18] = 4, expected[19] = 21;
    expected.resize(516);

    const auto offer = server.answer(message(7, {0, 0, 12, 2, 'p', 'c', 53, 1, 1, 255}));
    ASSERT_TRUE(offer);
    EXPECT_EQ(Bytes(offer->begin(), offer->end()), expected);
}

TEST_F(DhcpResponderTest, ThreeHostsShareThreeLeases) {
    EXPECT_EQ(discover(1), 21);
    EXPECT_EQ(discover(2), 21) << "an offer reserves nothing";
    EXPECT_EQ(request(1, 22), 22);
    EXPECT_EQ(request(2, 22), 0);
    EXPECT_EQ(request(2, 24), 0);
    EXPECT_EQ(discover(1), 22);
    EXPECT_EQ(request(1, 22), 22);
    EXPECT_EQ(request(2, 21), 21);
    EXPECT_EQ(request(3, 23), 23);
    EXPECT_EQ(discover(4), 0);
    EXPECT_EQ(request(1, 23), 0) << "which gives up its own lease";
    EXPECT_EQ(discover(4), 22);
}

TEST_F(DhcpResponderTest, IgnoresWhatIsCutShortOrNotForIt) {
    Bytes cut = message(1, {53, 1, 1, 255});
    ASSERT_EQ(granted(cut), 21);
    cut.resize(239);
    for (const Bytes& request :
         {Bytes{}, cut, message(1, {}), message(1, {53, 1}), message(1, {255, 53, 1, 1}),
          message(1, {12, 200, 53, 1, 1}), message(1, {53, 1, 3, 255}),
          message(1, {53, 1, 3, 50, 3, 10, 0, 4}), message(1, {53, 1, 7, 255})}) {
        EXPECT_EQ(granted(request), 0) << request.size();
    }
}

} // namespace
