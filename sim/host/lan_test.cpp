/*
 * Tests the network from make_lan() without internet by handing it frames as the device would and
 * collecting what it transmits in `replies`. The tests cover the DHCP lease, the DNS answers and
 * which destinations reach a socket on the host.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include "sim/host/descriptor.h"
#include "sim/host/dhcp_client.h"

namespace sim {
namespace {

using packet::ipv4;
using wire::Bytes;

constexpr uint32_t kRouter = ipv4(192, 168, 76, 1);
constexpr uint32_t kDevice = ipv4(192, 168, 76, 100);

class LanTest : public testing::Test {
protected:
    LanTest() {
        lan->link_up(
            [this](wire::View frame) { replies.emplace_back(frame.begin(), frame.end()); });
    }

    void send(uint32_t address, uint16_t port, const Bytes& payload) {
        lan->receive(packet::build_udp({{{2}, kDevice, 4000}, {{4}, address, port}, payload}));
    }

    std::unique_ptr<Network> lan = make_lan({}, false);
    std::vector<Bytes> replies;
};

TEST_F(LanTest, HandsOutAnAddress) {
    DhcpClient client{[this](wire::View frame) { lan->receive(frame); }};
    ASSERT_EQ(replies.size(), 1U);
    // The offer makes the client send its request from within this call, so the acknowledgement is
    // added to `replies` while the client still works on the copy.
    client.receive(Bytes{replies[0]});
    const auto lease = client.receive(replies.back());
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->address, kDevice);
    EXPECT_EQ(lease->server, kRouter);
}

TEST_F(LanTest, KnowsOnlyLocalNames) {
    // Takes the name in wire form, with each label behind its length in octal: \11 is the nine
    // letters of "localhost". It returns the address if there is one record, whose last four bytes
    // hold it, and otherwise the response code.
    const auto look_up = [&](std::string_view name) {
        Bytes query{0x12, 0x34, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        query.insert(query.end(), name.begin(), name.end());
        wire::put(query, Bytes{0, 0, 1, 0, 1});
        send(ipv4(192, 168, 76, 2), 53, query);
        const wire::View answer = packet::parse_udp(replies.at(replies.size() - 1))->payload;
        return wire::be16(answer, 6) == 1 ? wire::be32(answer, answer.size() - 4)
                                          : answer[3] & 0x0F;
    };
    constexpr uint32_t kNoSuchName = 3;
    EXPECT_EQ(look_up("\6broker\4TEST"), kRouter);
    EXPECT_EQ(look_up("\11localhost"), kRouter);
    // Here "test" is the first label and not the last, so the name is not local.
    EXPECT_EQ(look_up("\4test\7example"), kNoSuchName);
}

TEST_F(LanTest, OnlyTheRoutersAddressLeadsToTheHost) {
    const Descriptor server{::socket(AF_INET, SOCK_DGRAM, 0)};
    // Port 0 lets the host choose a free port, which getsockname() then reports.
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(server.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    ::getsockname(server.get(), reinterpret_cast<sockaddr*>(&address), &size);

    // Any other address stands for the world outside; these two would end at the same socket.
    send(INADDR_LOOPBACK, ntohs(address.sin_port), {'a'});
    send(packet::kBroadcast, ntohs(address.sin_port), {'b'});
    // Sent last, so that a datagram that wrongly got through would be waiting ahead of it and be
    // read first.
    send(kRouter, ntohs(address.sin_port), {'c'});
    pollfd readable{server.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 60'000), 1);
    char first = 0;
    ::recv(server.get(), &first, 1, 0);
    EXPECT_EQ(first, 'c');
}

} // namespace
} // namespace sim
