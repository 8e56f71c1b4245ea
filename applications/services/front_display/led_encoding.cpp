/*
 * Turns pixels and register values into the byte stream for the chained drivers. A frame goes out
 * scan line by scan line in 384 transfers of nine words, one for each driver; index_lut picks the
 * pixel for each place and the gamma table turns its bytes into PWM values. Latch bits are added
 * after the data, because writing a word clears its odd bits.
 */
#include "applications/services/front_display/led_encoding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kColumns = 72;
constexpr size_t kScanLines = 24;
constexpr size_t kChannels = 16;
constexpr size_t kPixelSize = 3 * kLedWordSize;
/// One transfer fills the chain: a channel of a scan line in each third of the matrix.
constexpr size_t kPixelsPerTransfer = 3;
constexpr size_t kTransferSize = kPixelsPerTransfer * kPixelSize;

/// A nibble, spread over the even bits.
constexpr std::array<uint8_t, 16> interleave_lut{0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                                 0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

/// The pixel of the frame for each place in the stream.
constexpr auto index_lut = [] {
    std::array<uint16_t, kLedPixelCount> lut{};
    for (size_t slot = 0; slot < lut.size(); ++slot) {
        const size_t transfer = slot / kPixelsPerTransfer;
        const size_t channel = transfer % kChannels;
        const size_t y = channel < 8 ? 15 - channel : channel - 8;
        const size_t x = transfer / kChannels + kScanLines * (2 - slot % kPixelsPerTransfer);
        lut[slot] = static_cast<uint16_t>(y * kColumns + x);
    }
    return lut;
}();

void encode_word(uint8_t* out, uint16_t word) {
    out[0] = interleave_lut[word >> 12];
    out[1] = interleave_lut[word >> 8 & 0xF];
    out[2] = interleave_lut[word >> 4 & 0xF];
    out[3] = interleave_lut[word & 0xF];
}

/// Raises LE for the last `command` clocks of an encoded word.
void led_driver_encode_cmd_16(uint8_t* word, LedDriverCommand command) {
    // A command of 1 leaves 0x00000002 and one of 14 leaves 0x0AAAAAAA. The shift holds for
    // commands up to 15.
    const uint32_t latch = 0xAAAAAAAAU & ((uint32_t{1} << 2 * command) - 1);
    for (size_t i = 0; i < kLedWordSize; ++i) {
        word[i] |= static_cast<uint8_t>(latch >> 8 * (kLedWordSize - 1 - i));
    }
}

void led_driver_encode_pixel(uint8_t* out, const uint8_t* pixel, const LedGammaTable& lut) {
    // A shortcut for black that skips the table; generated tables hold 0 for 0 as well.
    if ((pixel[0] | pixel[1] | pixel[2]) == 0) {
        std::fill_n(out, kPixelSize, 0);
        return;
    }
    for (size_t color = 0; color < 3; ++color) {
        encode_word(out + color * kLedWordSize, lut[pixel[color]]);
    }
}

void latch_transfers(LedFrameStream stream) {
    for (size_t end = kTransferSize; end <= stream.size(); end += kTransferSize) {
        led_driver_encode_cmd_16(&stream[end - kLedWordSize], LedDriverCmdDataLatch);
    }
}

} // namespace

void front_display_gamma_lut_generate(LedGammaTable& lut, uint8_t brightness, float gamma) {
    constexpr float kLowestGamma = 2.5F;
    // Rounding up below keeps every shade but 0 at a value of at least 1, unless the brightness is
    // 0.
    const auto percent = static_cast<float>(std::min<int>(brightness, 100));
    const float exponent = percent * (gamma - kLowestGamma) / 100 + kLowestGamma;
    const float full = percent * 65535 / 100;
    for (size_t i = 0; i < lut.size(); ++i) {
        lut[i] = static_cast<uint16_t>(
            std::ceil(full * std::pow(static_cast<float>(i) / 255, exponent)));
    }
}

void led_driver_encode_frame(LedFrameStream stream, const uint8_t* frame,
                             const LedGammaTable& lut) {
    for (size_t slot = 0; slot < index_lut.size(); ++slot) {
        led_driver_encode_pixel(&stream[slot * kPixelSize], frame + 3 * size_t{index_lut[slot]},
                                lut);
    }
    latch_transfers(stream);
}

void led_driver_encode_empty_buffer(LedFrameStream stream) {
    std::fill(stream.begin(), stream.end(), 0);
    latch_transfers(stream);
}

void led_driver_encode_reg(std::span<uint8_t, kLedRegisterStreamSize> stream,
                           LedDriverCommand command, const LedRegisterValues& values) {
    // Ten words pass through nine chips, so this one, which only carries the pre-activation, drops
    // out at the far end.
    encode_word(stream.data(), 0);
    led_driver_encode_cmd_16(stream.data(), LedDriverCmdPreactive);
    // What is shifted in first ends up furthest down the chain, which ends with a blue driver.
    for (size_t chip = 0; chip < 9; ++chip) {
        encode_word(&stream[(chip + 1) * kLedWordSize], values[2 - chip % 3]);
    }
    // The command sits on the last word, when all nine values are in place.
    led_driver_encode_cmd_16(stream.last<kLedWordSize>().data(), command);
}
