#include "lib/kermit/kermit.h"

#include "tests/support/firmware_test.h"

#include <algorithm>

namespace {

using namespace std::string_literals;

/// The expected packets below were worked out apart from the code; this builds the peer's.
std::string answer(char type, int sequence, const std::string& data = "") {
    const std::string body =
        std::string{char(35 + data.size()), char(32 + sequence % 64), type} + data;
    unsigned sum = 0;
    for (const unsigned char byte : body) sum += byte;
    return '\x01' + body + char(32 + (sum + sum / 64 % 4) % 64) + '\r';
}

/// The peer's parameters, with the two digits of its long length.
std::string init_ack(const std::string& long_length) {
    return answer('Y', 0, "~% @-#N1 \" " + long_length);
}

struct Sender {
    explicit Sender(std::string content) : file{std::move(content)} {
        kermit_start(kermit.get(), 2);
    }

    std::optional<size_t> read(std::span<uint8_t> buffer) {
        if (is_file_broken) return {};
        const size_t count = file.copy(reinterpret_cast<char*>(buffer.data()), buffer.size());
        file.erase(0, count);
        return count;
    }

    /// What is sent in reply, or "failed" and whatever was sent all the same.
    std::string hear(const std::string& bytes) {
        sent.clear();
        const bool ok = std::ranges::all_of(
            bytes, [&](uint8_t byte) { return kermit_feed_serial_data(kermit.get(), &byte, 1); });
        return ok ? sent : "failed" + sent;
    }

    std::string file;
    std::string sent;
    bool is_file_broken = false;
    KermitPtr kermit{kermit_alloc({[this](std::span<uint8_t> buffer) { return read(buffer); },
                                   [this](std::span<const uint8_t> bytes) {
                                       sent.append(bytes.begin(), bytes.end());
                                       return bytes.size();
                                   }})};
};

FIRMWARE_TEST(Kermit, SendsAFileThroughNoiseAndRefusals) {
    Sender sender{"\r\x01\x7F\x8D#\xFF\xA3"};
    EXPECT_EQ(sender.sent, "\x01"
                           "0 S~\" @-#N1 \" ~~3\r");
    EXPECT_EQ(sender.hear("noise" + init_ack("~~")), "\x01-!FFIRMWA.RPS^\r");

    const std::string data = "\x01 \"D -6#M#A#?#\xCD##\xFF\xA3"
                             "7\r";
    EXPECT_EQ(sender.hear(answer('Y', 1)), data);
    EXPECT_EQ(sender.hear(answer('N', 2)), data);
    EXPECT_EQ(sender.hear("\x01#\"Y!\r"), "") << "a wrong check is ignored";
    EXPECT_EQ(sender.hear(answer('Y', 2)), "\x01##ZB\r");
    EXPECT_EQ(sender.hear(answer('Y', 3)), "\x01#$B+\r");
    EXPECT_TRUE(kermit_is_active(sender.kermit.get()));
    EXPECT_EQ(sender.hear(answer('Y', 4)), "");
    EXPECT_FALSE(kermit_is_active(sender.kermit.get()));
}

FIRMWARE_TEST(Kermit, FillsPacketsUpToThePeersLengthButNotBeyondItsOwn) {
    for (const auto& [long_length, quoted_size] :
         {std::pair{" \"", 2}, {"!!", 96}, {"~~", 9024}, {"\xFF\xFF", 9024}}) {
        Sender sender{std::string(5000, '\0')};
        sender.hear(init_ack(long_length));
        EXPECT_EQ(std::ssize(sender.hear(answer('Y', 1))), quoted_size + 9);
    }
}

FIRMWARE_TEST(Kermit, GivesUpOnAPeerThatBreaksTheRules) {
    for (const std::string& bytes :
         {init_ack("  "), init_ack(" !"), init_ack("\x1F~"), init_ack("~"), answer('Y', 1),
          answer('E', 0), "\x01\""s, "\x01\x7F"s, "\x01% Y\r"s, "\x01# Y>!"s}) {
        EXPECT_EQ(Sender{"abc"}.hear(bytes), "failed") << bytes;
    }
}

FIRMWARE_TEST(Kermit, DoesNotEndAFileThatCannotBeRead) {
    Sender sender{"abcd"};
    sender.hear(init_ack(" \"") + answer('Y', 1));
    sender.is_file_broken = true;
    EXPECT_EQ(sender.hear(answer('Y', 2)), "failed");
}

} // namespace
