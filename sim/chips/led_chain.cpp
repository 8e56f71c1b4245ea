/*
 * Decodes the recorded clock and data stream of a chain of LED drivers. receive() looks for pulses
 * on the latch line and hands the length of each, with the bytes shifted in before it, to
 * execute(). That fills the hidden one of two frame buffers or a configuration register, while
 * pwm() reads from the buffer that is shown.
 */
#include "sim/chips/led_chain.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim {
namespace {

/// A command is the number of clocks for which the latch line was high.
enum Command : unsigned {
    kDataLatch = 1,
    kVsync = 3,
    kWriteFirst = 4,
    kWriteLast = 10,
    kEnable = 12,
    kDisable = 13,
    kUnlock = 14,
};

// A byte holds four clocks, the earliest in the top bits; the upper bit of each pair is the latch
// line, the lower one data.
constexpr uint32_t kLatchBits = 0xAAAAAAAA;

/// The first byte from `index` on in which the latch line is high.
size_t find_latch(std::span<const uint8_t> bytes, size_t index) {
    // Skips four bytes at a time; the loop after it finds the exact byte, or the end if there is
    // none.
    for (uint32_t word = 0; index + sizeof word <= bytes.size(); index += sizeof word) {
        std::memcpy(&word, &bytes[index], sizeof word);
        if (word & kLatchBits) break;
    }
    while (index < bytes.size() && !(bytes[index] & kLatchBits)) ++index;
    return index;
}

} // namespace

void LedChain::receive(std::span<const uint8_t> bytes) {
    for (size_t index = find_latch(bytes, 0); index < bytes.size();) {
        const auto high = [&](size_t clock) {
            return clock / 4 < bytes.size() && (bytes[clock / 4] << clock % 4 * 2 & 0x80);
        };
        size_t rise = index * 4;
        while (!high(rise)) ++rise;
        size_t fall = rise;
        while (high(fall)) ++fall;
        // Data counts only if the pulse ends on a byte boundary: a pulse on clock 15 falls at 16
        // and passes on 4 bytes. Otherwise the span is empty, and a command that needs data
        // becomes an error.
        execute(static_cast<unsigned>(fall - rise), bytes.first(fall % 4 == 0 ? fall / 4 : 0));
        index = find_latch(bytes, (fall + 3) / 4);
    }
}

void LedChain::execute(unsigned latch_clocks, std::span<const uint8_t> before) {
    // An unlock holds for just the next command, whichever that is.
    const bool unlocked = std::exchange(unlocked_, latch_clocks == kUnlock);
    const bool filled = before.size() >= sizeof(Register);
    const auto take = [&](Register& target) {
        std::memcpy(target.data(), before.last(target.size()).data(), target.size());
    };
    if (latch_clocks == kDataLatch && filled) {
        take(memory_[shown_ ^ 1][latches_]);
        // The last latch of a frame swaps the buffers; kVsync only restarts the count.
        if (++latches_ == kLines * kChannels) {
            latches_ = 0;
            shown_ ^= 1;
            ++frames_;
        }
    } else if (latch_clocks == kVsync) {
        latches_ = 0;
        ++vsyncs_;
    } else if (latch_clocks >= kWriteFirst && latch_clocks <= kWriteLast && latch_clocks % 2 == 0 &&
               unlocked && filled) {
        // Lengths 4, 6, 8 and 10 select registers 0 to 3.
        const unsigned index = (latch_clocks - kWriteFirst) / 2;
        take(configuration_[index]);
        written_ |= 1U << index;
    } else if (latch_clocks == kEnable || latch_clocks == kDisable) {
        enabled_ = latch_clocks == kEnable;
    } else if (latch_clocks != kUnlock) {
        ++errors_;
    }
}

bool LedChain::operating() const {
    for (unsigned chip = 0; chip < kChips; ++chip) {
        // Each chip must be set to scan all lines; the field holds one less than their number.
        if ((configuration(chip, 1) >> 8 & 0x1FU) != kLines - 1) return false;
    }
    return enabled_ && written_ == 0xF;
}

uint16_t LedChain::word(const Register& bytes, unsigned chip) {
    unsigned value = 0;
    for (const unsigned byte : std::span{bytes}.subspan(chip * 4, 4)) {
        // Gathers the four data bits and skips the latch bits: 0x41 gives 1001, or 9.
        value = value << 4 | (byte >> 3 & 8) | (byte >> 2 & 4) | (byte >> 1 & 2) | (byte & 1);
    }
    return static_cast<uint16_t>(value);
}

uint16_t LedChain::pwm(unsigned chip, unsigned line, unsigned channel) const {
    return word(memory_[shown_][line * kChannels + channel], chip);
}

uint16_t LedChain::configuration(unsigned chip, unsigned number) const {
    // Registers are numbered from 1 here, but stored from 0.
    return word(configuration_.at(number - 1), chip);
}

} // namespace sim
