/// The serial protocol of the nine chained LED drivers.
///
/// Two lines go out together: data on the even bits of each byte, the latch LE on the odd ones, so
/// a 16-bit word takes four bytes. The number of clocks for which LE is high at the end of a word
/// is a command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum LedDriverCommand : uint8_t {
    LedDriverCmdNone,
    LedDriverCmdDataLatch,
    LedDriverCmdWriteCfg5Dbg,
    LedDriverCmdVsync,
    LedDriverCmdWriteCfg1,
    LedDriverCmdReadCfg1,
    LedDriverCmdWriteCfg2,
    LedDriverCmdReadCfg2,
    LedDriverCmdWriteCfg3,
    LedDriverCmdReadCfg3,
    LedDriverCmdWriteCfg4,
    LedDriverCmdReadCfg4,
    LedDriverCmdEnOp,
    LedDriverCmdDisOp,
    LedDriverCmdPreactive,
    LedDriverCmdMbist,
};

constexpr size_t kLedWordSize = 4;
constexpr size_t kLedPixelCount = 72 * 16;
constexpr size_t kLedFrameStreamSize = kLedPixelCount * 3 * kLedWordSize;
constexpr size_t kLedRegisterStreamSize = 10 * kLedWordSize;

using LedFrameStream = std::span<uint8_t, kLedFrameStreamSize>;
/// The PWM value of each colour byte.
using LedGammaTable = std::array<uint16_t, 256>;
/// For the red, the green and the blue drivers.
using LedRegisterValues = std::array<uint16_t, 3>;

/// `brightness` is in percent. The exponent falls from `gamma` at 100 to 2.5 at 0, which keeps
/// dark shades apart when there are few steps to go round.
void front_display_gamma_lut_generate(LedGammaTable& lut, uint8_t brightness, float gamma);

/// `frame` holds blue, green and red bytes, row by row.
void led_driver_encode_frame(LedFrameStream stream, const uint8_t* frame, const LedGammaTable& lut);
void led_driver_encode_empty_buffer(LedFrameStream stream);
void led_driver_encode_reg(std::span<uint8_t, kLedRegisterStreamSize> stream,
                           LedDriverCommand command, const LedRegisterValues& values);
