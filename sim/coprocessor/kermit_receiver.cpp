/*
 * Takes a file out of a Kermit stream, one byte at a time. `take` gathers a packet between the
 * mark and the carriage return, `unpack` checks its lengths and checksums, and `accept` tests
 * whether its type fits the stage of the transfer. A packet that passes all of this under the
 * awaited sequence number is acknowledged and moves the sequence on. Any other is answered with
 * 'N' and the number still awaited, and leaves the file and the stage as they were.
 */
#include "sim/coprocessor/kermit_receiver.h"

#include <string_view>

namespace sim::coprocessor {
namespace {

constexpr char kMark = '\x01';
/// Short packets of 94 bytes, a time-out of 5 s, long packets of 94 * 95 + 94 = 9024 bytes.
constexpr char kParameters[] = "~% @-#N1 \" ~~";

char printable(size_t number) {
    return static_cast<char>(number + 32);
}

size_t number(char character) {
    return static_cast<unsigned char>(character - 32);
}

char check_of(std::string_view text) {
    unsigned sum = 0;
    for (const unsigned char byte : text) sum += byte;
    // Folds the top two bits of the low byte into the six that are kept: a sum of 197 gives 197 +
    // 192 / 64 = 200, and 200 & 63 = 8, sent as '('.
    return printable((sum + (sum & 192) / 64) & 63);
}

bool ends_in_its_check(std::string_view text) {
    return text.back() == check_of(text.substr(0, text.size() - 1));
}

std::string unquote(const std::string& data) {
    std::string bytes;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '#') {
            bytes += data[i];
        } else if (++i < data.size()) {
            // A control character travels as '#' and the character with bit 6 flipped, so `#M`
            // (0x4D) becomes 0x0D.
            bytes += data[i] == '#' ? '#' : static_cast<char>(data[i] ^ 64);
        }
    }
    return bytes;
}

} // namespace

std::string KermitReceiver::Answer::encode() const {
    // The length counts what follows it: sequence, type, data and check, hence the 3.
    const std::string body =
        std::string{printable(data.size() + 3), printable(static_cast<size_t>(sequence)), type} +
        data;
    return kMark + body + check_of(body) + '\r';
}

std::optional<KermitReceiver::Answer> KermitReceiver::take(char byte, bool refuse) {
    if (byte == kMark) {
        packet_.clear();
    } else if (byte != '\r') {
        packet_ += byte;
    } else {
        ++packets_;
        const std::optional<std::string> data = refuse ? std::nullopt : unpack();
        // The order matters: `unpack` has ensured at least four characters before any is indexed,
        // and `accept` comes last because it changes the state.
        if (!data || packet_[1] != printable(static_cast<size_t>(sequence_)) ||
            !accept(packet_[2], *data)) {
            return Answer{'N', sequence_};
        }
        const Answer answer{'Y', sequence_, packet_[2] == 'S' ? kParameters : ""};
        sequence_ = (sequence_ + 1) % 64;
        return answer;
    }
    return {};
}

std::optional<std::string> KermitReceiver::unpack() const {
    const size_t size = packet_.size();
    if (size < 4 || !ends_in_its_check(packet_)) return {};
    if (packet_[0] != ' ') {
        if (number(packet_[0]) != size - 1) return {};
        return packet_.substr(3, size - 4);
    }
    // A length field of zero, sent as a space, marks a long packet. Its real length is in two
    // base-95 digits, guarded by a check of their own in the sixth character.
    if (size < 7 || !ends_in_its_check(packet_.substr(0, 6)) ||
        number(packet_[3]) * 95 + number(packet_[4]) != size - 6) {
        return {};
    }
    return packet_.substr(6, size - 7);
}

bool KermitReceiver::accept(char type, const std::string& data) {
    using enum Expected;
    if (expected_ == Data && type == 'D') {
        file_ += unquote(data);
        return true;
    }
    constexpr char kEndedBy[] = "SFZB";
    // The string is indexed by stage: S ends Init, F FileName, Z Data and B Break. `done()` is
    // tested first because Nothing has no letter here.
    if (done() || type != kEndedBy[static_cast<int>(expected_)]) return false;
    expected_ = static_cast<Expected>(static_cast<int>(expected_) + 1);
    return true;
}

} // namespace sim::coprocessor
