/// Nine LED drivers of 16 channels, chained into one 144-bit shift register, each with a PWM value
/// for every channel of every scan line.
///
/// Only the latch line is followed as the bytes arrive. What a latch takes in is kept as it came
/// over the wire, and decoded when somebody looks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sim {

class LedChain {
public:
    static constexpr unsigned kChips = 9;
    static constexpr unsigned kChannels = 16;
    static constexpr unsigned kLines = 24;

    /// A burst of four clocks a byte: the latch line on the odd bits, data on the even ones.
    void receive(std::span<const uint8_t> bytes);

    /// Whether every chip has its four configuration words, for 24 lines, and has been enabled.
    bool operating() const;
    /// Of the last whole frame. Chip 0 is the furthest from the input.
    uint16_t pwm(unsigned chip, unsigned line, unsigned channel) const;
    /// `number` is 1 to 4.
    uint16_t configuration(unsigned chip, unsigned number) const;

    unsigned frames() const { return frames_; }
    unsigned vsyncs() const { return vsyncs_; }
    /// Commands that a chip would not have understood.
    unsigned errors() const { return errors_; }

private:
    /// The shift register, as the bytes that filled it.
    using Register = std::array<uint8_t, kChips * 4>;
    using Memory = std::array<Register, kLines * kChannels>;

    static uint16_t word(const Register& bytes, unsigned chip);
    /// `before` is what had been shifted in when the latch fell; empty if it fell inside a byte.
    void execute(unsigned latch_clocks, std::span<const uint8_t> before);

    std::array<Memory, 2> memory_{};
    std::array<Register, 4> configuration_{};
    unsigned shown_ = 0; ///< The other half of `memory_` is being filled.
    unsigned latches_ = 0;
    unsigned written_ = 0; ///< One bit for each configuration word.
    bool unlocked_ = false;
    bool enabled_ = false;
    unsigned frames_ = 0;
    unsigned vsyncs_ = 0;
    unsigned errors_ = 0;
};

} // namespace sim
