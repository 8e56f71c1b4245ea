/*
 * Checks when SYNs are sent again, using made-up times and real TCP frames, so no test waits. The
 * table test scripts the traffic between libslirp and the device as steps; `play` feeds them to a
 * fresh `UnansweredSyns`, collects what it sends in between, and the result must match the
 * expected list exactly. The second test calls the class directly to see how many SYNs it still
 * follows.
 */
#include "sim/host/unanswered_syns.h"

#include <gtest/gtest.h>

#include <map>

namespace sim {
namespace {

using namespace packet;
using wire::Bytes;

const Endpoint kStack{{2, 0, 0, 0, 0, 1}, ipv4(10, 0, 4, 21), 40'000};
const Endpoint kDevice{{2, 0, 0, 0, 0, 2}, ipv4(10, 0, 4, 20), 80};

constexpr uint32_t kSynSequence = 7'000;
constexpr bool kFromStack = true, kFromDevice = false;

// One frame and the time it passes. Steps must be listed in order of time, since `play` serves all
// SYNs due by a step before it sends the step's frame. `stack_port` is the port on libslirp's side
// in both directions: the source of its own frames, the destination of the device's.
struct Step {
    Time at;
    bool from_stack;
    uint8_t flags;
    uint32_t sequence;
    uint32_t acknowledged = 0;
    uint16_t stack_port = kStack.port;
    int client = 0;
};

/// The socket of a client that has closed its end.
constexpr int kLeft = 9;

// Stands in for the owner's look at the client's socket. The port check makes sure that `take_due`
// passes on libslirp's port from the key.
bool waits(int client, uint16_t port) {
    EXPECT_NE(port, 0);
    return client != kLeft;
}

Bytes frame_of(const Step& step) {
    Endpoint stack = kStack;
    stack.port = step.stack_port;
    const auto [from, to] = step.from_stack ? std::pair{stack, kDevice} : std::pair{kDevice, stack};
    return build_tcp({from, to, step.sequence, step.acknowledged, step.flags, 1000});
}

struct Resent {
    Time at;
    uint16_t stack_port;
    uint32_t sequence;
    // The defaulted comparison also brings the `==` that `EXPECT_EQ` needs to compare whole lists.
    auto operator<=>(const Resent&) const = default;
    friend void PrintTo(const Resent& resent, std::ostream* out) {
        *out << resent.at / 1_ms << " ms, port " << resent.stack_port << ", " << resent.sequence;
    }
};

/// Plays the steps as the owner would: it asks for the due SYNs whenever `next_due` names a time.
std::vector<Resent> play(const std::vector<Step>& steps, Time until = 120_s) {
    UnansweredSyns syns;
    // Keyed by port and sequence number, as a new SYN may reuse the ports of an older one.
    std::map<std::pair<uint16_t, uint32_t>, Bytes> sent;
    std::vector<Resent> resent;
    const auto serve_until = [&](Time time) {
        // Each call to `take_due` moves the due time on, so the loop ends when the next one lies
        // beyond `time`; `kNever` ends it too. A SYN sent at 0 goes out at 1 s and 3 s. Its next
        // turn would be 7 s, past libslirp's own retransmission at 6 s, so it is no longer due.
        while (syns.next_due() <= time) {
            // Kept in a variable because `take_due` changes what `next_due` returns, and the list
            // needs the time at which the SYN was due.
            const Time due = syns.next_due();
            for (const Bytes& frame : syns.take_due(due, waits)) {
                const std::optional<Tcp> syn = parse_tcp(frame);
                EXPECT_TRUE(syn);
                if (!syn) continue;
                resent.push_back({due, syn->from.port, syn->sequence});
                EXPECT_EQ(frame, sent.at({syn->from.port, syn->sequence}))
                    << "libslirp's own frame goes out again";
            }
        }
    };
    for (const Step& step : steps) {
        // A SYN due at the very time of a step therefore goes out before that step's frame.
        serve_until(step.at);
        const Bytes frame = frame_of(step);
        if (step.from_stack) {
            // `emplace` keeps the first frame when libslirp repeats a SYN.
            sent.emplace(std::pair{step.stack_port, step.sequence}, frame);
            syns.from_stack(frame, step.at, step.client);
        } else {
            syns.to_stack(frame);
        }
    }
    serve_until(until);
    // Remembered SYNs are dropped only inside calls, so one more is needed after the last due
    // time. At 120 s, the 75 s of every SYN in the table have passed; the latest starts at 2 s.
    syns.take_due(until, waits);
    EXPECT_EQ(syns.followed(), 0U) << "every SYN is forgotten in the end";
    return resent;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Resent> resent;
};

// A SYN takes up one sequence number, so its answer must acknowledge 7,001.
constexpr uint32_t kAnswer = kSynSequence + 1;
/// What the device's TIME-WAIT of an older connection of the same ports answers the SYN with.
constexpr uint32_t kOldSequence = 90'000, kOldAcknowledged = 8'000;

TEST(UnansweredSyns, ResendsASynAfter1AndThen2SecondsUntilTheDeviceAnswersOrRefusesIt) {
    // The expected times count from the SYN's own start: one sent at 500 ms goes out again at
    // 1,500 and 3,500 ms. A new sequence number on the same ports starts afresh, so 20,000 at 2 s
    // gives 3 s and 5 s, and the old SYN's turn at 3 s is dropped. A repeat of the same number at
    // 2 s ends the resending instead.
    const Case cases[] = {
        {"answered at once",
         {{0, kFromStack, kSyn, kSynSequence},
          {1_ms, kFromDevice, kSyn | kAck, 500, kAnswer},
          {2_ms, kFromStack, kAck, kAnswer, 501}},
         {}},
        {"met the old connection's TIME-WAIT, answered after one resend",
         {{0, kFromStack, kSyn, kSynSequence},
          {1_ms, kFromDevice, kAck, kOldSequence, kOldAcknowledged},
          {2_ms, kFromStack, kRst, kOldAcknowledged},
          {1_s + 1_ms, kFromDevice, kSyn | kAck, 500, kAnswer}},
         {{1_s, kStack.port, kSynSequence}}},
        {"refused by a reset",
         {{0, kFromStack, kSyn, kSynSequence}, {1_ms, kFromDevice, kRst | kAck, 0, kAnswer}},
         {}},
        {"refused after a resend",
         {{0, kFromStack, kSyn, kSynSequence}, {1_s + 1_ms, kFromDevice, kRst | kAck, 0, kAnswer}},
         {{1_s, kStack.port, kSynSequence}}},
        {"never answered: 1 s, then 2 s more, then libslirp's own",
         {{0, kFromStack, kSyn, kSynSequence}, {6_s, kFromStack, kSyn, kSynSequence}},
         {{1_s, kStack.port, kSynSequence}, {3_s, kStack.port, kSynSequence}}},
        {"libslirp's retransmissions are not taken for new SYNs",
         {{0, kFromStack, kSyn, kSynSequence},
          {6_s, kFromStack, kSyn, kSynSequence},
          {18_s, kFromStack, kSyn, kSynSequence},
          {42_s, kFromStack, kSyn, kSynSequence}},
         {{1_s, kStack.port, kSynSequence}, {3_s, kStack.port, kSynSequence}}},
        {"its client has left",
         {{0, kFromStack, kSyn, kSynSequence, 0, kStack.port, kLeft},
          {6_s, kFromStack, kSyn, kSynSequence, 0, kStack.port, kLeft}},
         {}},
        {"libslirp retransmits first",
         {{0, kFromStack, kSyn, kSynSequence}, {2_s, kFromStack, kSyn, kSynSequence}},
         {{1_s, kStack.port, kSynSequence}}},
        // A host in SYN-SENT takes neither for an answer to its SYN.
        {"a reset without ACK, and answers to another SYN",
         {{0, kFromStack, kSyn, kSynSequence},
          {1_ms, kFromDevice, kRst, kOldAcknowledged},
          {2_ms, kFromDevice, kSyn | kAck, 500, kSynSequence},
          {3_ms, kFromDevice, kRst | kAck, 0, kSynSequence + 2}},
         {{1_s, kStack.port, kSynSequence}, {3_s, kStack.port, kSynSequence}}},
        {"a new SYN of the same ports starts again",
         {{0, kFromStack, kSyn, kSynSequence}, {2_s, kFromStack, kSyn, 20'000}},
         {{1_s, kStack.port, kSynSequence},
          {3_s, kStack.port, 20'000},
          {5_s, kStack.port, 20'000}}},
        {"other ports apart",
         {{0, kFromStack, kSyn, kSynSequence, 0, 40'000},
          {500_ms, kFromStack, kSyn, kSynSequence, 0, 40'001},
          {1_s + 1_ms, kFromDevice, kSyn | kAck, 500, kAnswer, 40'000},
          {1_s + 2_ms, kFromDevice, kRst | kAck, 0, kAnswer, 40'002}},
         {{1_s, 40'000, kSynSequence},
          {1500_ms, 40'001, kSynSequence},
          {3500_ms, 40'001, kSynSequence}}},
    };
    for (const auto& [name, steps, resent] : cases) {
        EXPECT_EQ(play(steps), resent) << name;
    }
}

TEST(UnansweredSyns, ForgetsASynOnceLibslirpHasMovedOnOrGivenUp) {
    UnansweredSyns syns;
    syns.from_stack(frame_of({0, kFromStack, kSyn, kSynSequence}), 0);
    EXPECT_EQ(syns.next_due(), 1_s);
    // An ACK without SYN or RST shows that libslirp's connection is past its opening, so the SYN
    // is dropped without any frame from the device.
    syns.from_stack(frame_of({1_ms, kFromStack, kAck | kFin, kAnswer, 501}), 1_ms);
    EXPECT_EQ(syns.followed(), 0U);
    EXPECT_EQ(syns.next_due(), kNever);

    syns.from_stack(frame_of({0, kFromStack, kSyn, kSynSequence}), 0);
    // One call sends a SYN once, however late it comes. The first moves the due time from 1 s to 3
    // s, which is still due, so the second sends it again. The due time would then be 7 s, and the
    // SYN is only remembered.
    EXPECT_EQ(syns.take_due(3_s, waits).size(), 1U);
    EXPECT_EQ(syns.take_due(3_s, waits).size(), 1U);
    // Remembered, only to know libslirp's own retransmissions, until libslirp gives up at 75 s;
    // no longer due, so that it costs no time.
    EXPECT_EQ(syns.next_due(), kNever);
    EXPECT_EQ(syns.remembered(), 1U);
    EXPECT_TRUE(syns.take_due(74_s, waits).empty());
    EXPECT_EQ(syns.followed(), 1U);
    // The limit is inclusive, and pruning runs at most once a second: the call at 74 s was the
    // last, so 75 s is just late enough.
    EXPECT_TRUE(syns.take_due(75_s, waits).empty());
    EXPECT_EQ(syns.followed(), 0U);
}

} // namespace
} // namespace sim
