#include "lib/kermit/kermit_packet.h"

#include "lib/vesk/log.h"

#include <numeric>

namespace {

constexpr char TAG[] = "Kermit";
constexpr uint8_t kMark = 0x01;
/// What a short length counts besides the data: sequence, type and check.
constexpr int kOverhead = 3;
/// The bytes of a long packet that are not data.
constexpr size_t kMaxFraming = 9;

uint8_t block_check(std::span<const uint8_t> bytes) {
    const uint32_t sum = std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
    return kermit_tochar(static_cast<int>((sum + (sum >> 6 & 3)) & 0x3F));
}

std::vector<uint8_t> quote(std::span<const uint8_t> data) {
    std::vector<uint8_t> quoted;
    quoted.reserve(2 * data.size());
    for (const uint8_t byte : data) {
        const bool is_control = (byte & 0x60) == 0 || byte == 0x7F;
        if (is_control || byte == kKermitQuote) quoted.push_back(kKermitQuote);
        quoted.push_back(is_control ? byte ^ 0x40 : byte);
    }
    return quoted;
}

} // namespace

std::vector<uint8_t> kermit_encode(KermitPacketType type, uint8_t seq,
                                   std::span<const uint8_t> data) {
    std::vector<uint8_t> packet;
    packet.reserve(2 * data.size() + kMaxFraming);
    packet = {kMark, kermit_tochar(0), kermit_tochar(seq), type};
    const auto append_check = [&] { packet.push_back(block_check(std::span{packet}.subspan(1))); };
    if (type == KermitPacketTypeData) {
        const std::vector<uint8_t> quoted = quote(data);
        const int length = static_cast<int>(quoted.size()) + 1;
        packet.push_back(kermit_tochar(length / kKermitLengthBase));
        packet.push_back(kermit_tochar(length % kKermitLengthBase));
        append_check();
        packet.insert(packet.end(), quoted.begin(), quoted.end());
    } else {
        packet[1] = kermit_tochar(static_cast<int>(data.size()) + kOverhead);
        packet.insert(packet.end(), data.begin(), data.end());
    }
    append_check();
    packet.push_back(kKermitEnd);
    return packet;
}

KermitRx::Result KermitRx::feed(uint8_t byte, int max_length) {
    using enum KermitPacketState;
    switch (state_) {
    case WaitMark: state_ = byte == kMark ? WaitLen : WaitMark; break;
    case WaitLen: state_ = take_length(byte, max_length); break;
    case WaitContents: state_ = take_content(byte); break;
    case WaitEnd: return take_end(byte);
    case Error: VESK_LOG_E(TAG, "Error state"); break;
    }
    return state_ == Error ? Result::Error : Result::Incomplete;
}

KermitRx::KermitPacketState KermitRx::take_length(uint8_t byte, int max_length) {
    const int length = kermit_unchar(byte);
    if (length > max_length) {
        VESK_LOG_E(TAG, "Invalid packet length: %d > %d", length, max_length);
        return KermitPacketState::Error;
    }
    if (length < kOverhead) {
        VESK_LOG_E(TAG, "Invalid packet length: %d < 3", length);
        return KermitPacketState::Error;
    }
    contents_ = {byte};
    return KermitPacketState::WaitContents;
}

KermitRx::KermitPacketState KermitRx::take_content(uint8_t byte) {
    if (byte == kKermitEnd) return KermitPacketState::Error;
    contents_.push_back(byte);
    return std::ssize(contents_) > kermit_unchar(contents_[0]) ? KermitPacketState::WaitEnd
                                                               : KermitPacketState::WaitContents;
}

KermitRx::Result KermitRx::take_end(uint8_t byte) {
    if (byte != kKermitEnd) {
        VESK_LOG_E(TAG, "Invalid end of packet");
        state_ = KermitPacketState::Error;
        return Result::Error;
    }
    state_ = KermitPacketState::WaitMark;
    if (contents_.back() == block_check({contents_.begin(), contents_.end() - 1})) {
        return Result::Packet;
    }
    VESK_LOG_W(TAG, "Checksum mismatch");
    return Result::Incomplete;
}
