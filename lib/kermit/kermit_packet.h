/// Kermit's wire format.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum KermitPacketType : uint8_t {
    KermitPacketTypeInit = 'S',
    KermitPacketTypeFile = 'F',
    KermitPacketTypeData = 'D',
    KermitPacketTypeEof = 'Z',
    KermitPacketTypeBreak = 'B',
    KermitPacketTypeAck = 'Y',
    KermitPacketTypeNak = 'N',
};

inline constexpr uint8_t kKermitEnd = '\r';
inline constexpr uint8_t kKermitQuote = '#';
/// A long length travels as two digits of this base.
inline constexpr int kKermitLengthBase = 95;

/// Numbers travel as printable characters.
constexpr uint8_t kermit_tochar(int value) {
    return static_cast<uint8_t>(value + ' ');
}
constexpr int kermit_unchar(uint8_t character) {
    return character - ' ';
}

/// A Data packet has the long form, and its data is quoted, which at most doubles it.
std::vector<uint8_t> kermit_encode(KermitPacketType type, uint8_t seq,
                                   std::span<const uint8_t> data);

/// Collects packets of the short form.
class KermitRx {
public:
    enum class Result { Incomplete, Packet, Error };

    /// A packet with a wrong check is dropped, for the peer repeats it. An error is final.
    Result feed(uint8_t byte, int max_length);

    // These describe the packet that `feed` has just announced.
    int seq() const { return kermit_unchar(contents_[1]); }
    uint8_t type() const { return contents_[2]; }
    std::span<const uint8_t> data() const { return {contents_.begin() + 3, contents_.end() - 1}; }

private:
    enum class KermitPacketState { Error, WaitMark, WaitLen, WaitContents, WaitEnd };

    KermitPacketState take_length(uint8_t byte, int max_length);
    KermitPacketState take_content(uint8_t byte);
    Result take_end(uint8_t byte);

    KermitPacketState state_ = KermitPacketState::WaitMark;
    std::vector<uint8_t> contents_; ///< From the length to the check.
};
