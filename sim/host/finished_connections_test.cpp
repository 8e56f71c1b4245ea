/*
 * Tests when FinishedConnections makes a reset for libslirp and when it forgets a connection. Each
 * Step describes one TCP segment, which pass() builds as a real frame and hands to the method for
 * its direction. The first test plays whole closes from a table, and the second interleaves
 * connections that differ only in libslirp's port and moves the clock.
 */
#include "sim/host/finished_connections.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

using namespace packet;

const Endpoint kStack{{2, 0, 0, 0, 0, 1}, ipv4(10, 0, 4, 21), 40'000};
const Endpoint kDevice{{2, 0, 0, 0, 0, 2}, ipv4(10, 0, 4, 20), 23};

struct Step {
    bool from_stack;
    uint8_t flags;
    uint32_t sequence;
    uint32_t acknowledged;
    size_t length = 0;
};

// The time and libslirp's port have defaults, since only the second test varies them. The
// payload's content is of no interest, but its length moves the sequence number that the FIN
// takes.
void pass(FinishedConnections& connections, const Step& step, Time now = 0,
          uint16_t stack_port = kStack.port) {
    Endpoint stack = kStack;
    stack.port = stack_port;
    const wire::Bytes data(step.length, 'x');
    const auto [from, to] = step.from_stack ? std::pair{stack, kDevice} : std::pair{kDevice, stack};
    const wire::Bytes frame =
        build_tcp({from, to, step.sequence, step.acknowledged, step.flags, 1000, data});
    if (step.from_stack) {
        connections.from_stack(frame, now);
    } else {
        connections.to_stack(frame, now);
    }
}

constexpr bool kFromStack = true, kFromDevice = false;
constexpr uint8_t kFinAck = kFin | kAck;

struct Close {
    const char* name;
    std::vector<Step> steps;
    /// The sequence number of the reset that libslirp gets, if it gets one.
    std::optional<uint32_t> reset;
};

// A reset is due only if libslirp's FIN passed first and each FIN has been acknowledged by its
// number plus one. In the first close, the device's three bytes take 500 to 502 and its FIN 503,
// so libslirp acknowledges 504, which is also the reset's sequence number. In the wrapping close,
// the FIN at 0xFFFF'FFFF is acknowledged by 0.
TEST(FinishedConnections, EndsOnlyATimeWaitOfLibslirpsOnceBothEndsHaveFinished) {
    const Close closes[] = {
        {"libslirp first; the device's FIN carries data",
         {{kFromStack, kFinAck, 100, 500},
          {kFromDevice, kAck, 500, 101},
          {kFromDevice, kFinAck, 500, 101, 3},
          {kFromStack, kAck, 101, 504}},
         504},
        {"both at once",
         {{kFromStack, kFinAck, 100, 500},
          {kFromDevice, kFinAck, 500, 100},
          {kFromStack, kAck, 101, 501},
          {kFromDevice, kAck, 501, 101}},
         501},
        {"across the wrap of the sequence numbers",
         {{kFromStack, kFinAck, 0xFFFF'FFFF, 0xFFFF'FFFE},
          {kFromDevice, kFinAck, 0xFFFF'FFFE, 0},
          {kFromStack, kAck, 0, 0xFFFF'FFFF}},
         0xFFFF'FFFF},
        {"the device first: libslirp waits in no TIME-WAIT",
         {{kFromDevice, kFinAck, 500, 100},
          {kFromStack, kFinAck, 100, 501},
          {kFromDevice, kAck, 501, 101}},
         {}},
        {"libslirp's FIN not yet acknowledged",
         {{kFromStack, kFinAck, 100, 500},
          {kFromDevice, kFinAck, 500, 100},
          {kFromStack, kAck, 101, 501}},
         {}},
        {"the device's FIN not yet acknowledged",
         {{kFromStack, kFinAck, 100, 500},
          {kFromDevice, kFinAck, 500, 101},
          {kFromStack, kAck, 101, 500}},
         {}},
        {"ended by a reset",
         {{kFromStack, kFinAck, 100, 500},
          {kFromDevice, kRst, 500, 0},
          {kFromDevice, kFinAck, 500, 101},
          {kFromStack, kAck, 101, 501}},
         {}},
    };
    for (const auto& [name, steps, reset] : closes) {
        FinishedConnections connections;
        std::vector<wire::Bytes> resets;
        for (const Step& step : steps) {
            pass(connections, step);
            // Collected after every step, so that a reset that comes too early or twice is counted
            // as well.
            for (wire::Bytes& frame : connections.take_resets()) resets.push_back(std::move(frame));
        }
        ASSERT_EQ(resets.size(), reset ? 1U : 0U) << name;
        if (!reset) continue;
        const std::optional<Tcp> sent = parse_tcp(resets[0]);
        ASSERT_TRUE(sent) << name;
        // The flags must be RST alone, as an added ACK would let the reset end a newer connection
        // that is still opening.
        EXPECT_EQ(sent->flags, kRst) << name;
        EXPECT_EQ(sent->sequence, *reset) << name;
        // The reset has to look like the device's own, down to the MAC, for libslirp to match it
        // to the old connection.
        EXPECT_EQ(std::tuple(sent->from.mac, sent->from.address, sent->from.port),
                  std::tuple(kDevice.mac, kDevice.address, kDevice.port))
            << name;
        EXPECT_EQ(std::tuple(sent->to.mac, sent->to.address, sent->to.port),
                  std::tuple(kStack.mac, kStack.address, kStack.port))
            << name;
    }
}

// Port 40'001 finishes its close and gets the one reset. Port 40'000 stays followed, since its own
// FIN at 100 is never acknowledged.
TEST(FinishedConnections, ConnectionsOfOtherPortsAreApartAndUnansweredClosesAreForgotten) {
    FinishedConnections connections;
    pass(connections, {kFromStack, kFinAck, 100, 500}, 0, 40'000);
    pass(connections, {kFromStack, kFinAck, 700, 900}, 0, 40'001);
    // Another port's acknowledgements finish nothing here.
    pass(connections, {kFromDevice, kFinAck, 900, 701}, 0, 40'001);
    pass(connections, {kFromStack, kAck, 701, 901}, 0, 40'001);
    // 901 would acknowledge the device's FIN on port 40'001, but on this port the device has sent
    // none.
    pass(connections, {kFromStack, kAck, 101, 901}, 0, 40'000);
    EXPECT_EQ(connections.take_resets().size(), 1U);
    EXPECT_EQ(connections.followed(), 1U);

    // At 599 s the entry from time 0 is still under the limit of 600 s, so there are now two.
    pass(connections, {kFromStack, kFinAck, 100, 500}, 599_s, 40'002);
    EXPECT_EQ(connections.followed(), 2U);
    // Old entries are dropped only when a new close begins. At 600 s port 40'000 goes, 40'002 is
    // one second old and stays, and 40'003 joins it, which makes two again.
    pass(connections, {kFromStack, kFinAck, 100, 500}, 600_s, 40'003);
    EXPECT_EQ(connections.followed(), 2U);
}

} // namespace
} // namespace sim
