#include "sim/host/user_stack.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <deque>

#include "sim/host/packet.h"

namespace sim {
namespace {

using namespace packet;
using wire::Bytes;

constexpr uint32_t kComputer = ipv4(10, 0, 4, 21);
constexpr uint32_t kDevice = ipv4(10, 0, 4, 20);
constexpr Mac kDeviceMac{2, 0, 0, 0, 0, 2};
constexpr uint16_t kDevicePort = 23;

uint16_t free_port() {
    const Descriptor probe{::socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t size = sizeof address;
    ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

/// Stands for the device behind the stack, one segment at a time.
class UserStackTest : public testing::Test {
protected:
    UserStackTest() {
        // Virtual time runs ahead of real time, as nothing here waits for a real peer.
        host::hurry_until(kNever - 1);
        stack.start({kComputer, 0xFFFF'FF00, kDevice},
                    [this](wire::View frame) { frames.emplace_back(frame.begin(), frame.end()); });
        // A gratuitous ARP request, so that the stack knows where the device is.
        Bytes arp{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        wire::put(arp, kDeviceMac);
        wire::put(arp, Bytes{0x08, 0x06, 0, 1, 0x08, 0, 6, 4, 0, 1});
        wire::put(arp, kDeviceMac);
        wire::put_be32(arp, kDevice);
        wire::put(arp, Bytes(6, 0));
        wire::put_be32(arp, kDevice);
        stack.receive(arp);
    }

    /// A client on the host's loopback, from `address` and `port`.
    Descriptor connect_from(uint32_t address, uint16_t port) const {
        Descriptor client{::socket(AF_INET, SOCK_STREAM, 0)};
        const int on = 1;
        ::setsockopt(client.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in own{AF_INET, htons(port), {htonl(address)}, {}};
        sockaddr_in listener{AF_INET, htons(host_port), {htonl(INADDR_LOOPBACK)}, {}};
        EXPECT_EQ(::bind(client.get(), reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
        EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&listener), sizeof listener),
                  0);
        return client;
    }

    /// Serves the stack until it sends the device a segment.
    Tcp next_segment() {
        for (int turn = 0; turn < 10'000 && frames.empty(); ++turn) {
            host::idle_until(now() + 1_ms);
        }
        if (frames.empty()) {
            ADD_FAILURE() << "the stack sent nothing";
            return {};
        }
        last = std::move(frames.front());
        frames.pop_front();
        return parse_tcp(last).value_or(Tcp{});
    }

    void send(const Tcp& to_stack, uint8_t flags, uint32_t sequence, uint32_t acknowledged,
              wire::View data = {}) {
        stack.receive(build_tcp({.from = {kDeviceMac, kDevice, kDevicePort},
                                 .to = to_stack.from,
                                 .sequence = sequence,
                                 .acknowledged = acknowledged,
                                 .flags = flags,
                                 .window = 8192,
                                 .payload = data}));
    }

    const uint16_t host_port = free_port();
    UserStack stack{{{"shell", host_port, kDevicePort}}};
    std::deque<Bytes> frames;
    Bytes last;
};

TEST_F(UserStackTest, AClientThatClosedFirstMeetsNoOldConnectionFromTheSamePort) {
    const uint16_t port = free_port();
    {
        const Descriptor client = connect_from(INADDR_LOOPBACK, port);
        const Tcp syn = next_segment();
        ASSERT_EQ(syn.flags, kSyn);
        EXPECT_EQ(syn.from.port, port) << "the client's own port reaches the device";
        send(syn, kSyn | kAck, 1000, syn.sequence + 1);
        EXPECT_EQ(next_segment().flags, kAck);
    }
    // The client has closed first: the stack closes, and waits in TIME-WAIT once the device has.
    const Tcp fin = next_segment();
    ASSERT_TRUE(fin.has(kFin));
    send(fin, kFin | kAck, 1001, fin.end());
    EXPECT_EQ(next_segment().acknowledged, 1002U);

    // Another loopback address leaves the host's own TIME-WAIT aside, but comes to the device
    // under the same address and port.
    const Descriptor again = connect_from(ipv4(127, 0, 0, 2), port);
    const Tcp syn = next_segment();
    ASSERT_EQ(syn.flags, kSyn);
    ASSERT_EQ(syn.from.port, port);
    send(syn, kSyn | kAck, 5000, syn.sequence + 1);
    const Tcp ack = next_segment();
    EXPECT_EQ(std::pair(ack.sequence, ack.acknowledged), std::pair(syn.sequence + 1, 5001U));

    const Bytes greeting{'>', ':', ' '};
    send(syn, kAck, 5001, syn.sequence + 1, greeting);
    std::array<uint8_t, 8> received{};
    ASSERT_EQ(next_segment().acknowledged, 5004U);
    ASSERT_EQ(::recv(again.get(), received.data(), received.size(), MSG_DONTWAIT), 3);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 3), greeting);
}

TEST_F(UserStackTest, ASynThatTheDeviceLeavesUnansweredGoesOutAgainAfterASecond) {
    const Descriptor client = connect_from(INADDR_LOOPBACK, free_port());
    const Tcp syn = next_segment();
    ASSERT_EQ(syn.flags, kSyn);
    const Bytes first = last;
    const Time sent = now();

    // libslirp's own retransmission would come only after 6 s.
    const Tcp again = next_segment();
    EXPECT_GE(now() - sent, 1_s);
    EXPECT_LE(now() - sent, 1_s + 1_ms);
    EXPECT_EQ(last, first);
    send(again, kSyn | kAck, 1000, syn.sequence + 1);
    const Tcp ack = next_segment();
    EXPECT_EQ(std::pair(ack.flags, ack.acknowledged), std::pair(uint8_t{kAck}, 1001U));
}

} // namespace
} // namespace sim
