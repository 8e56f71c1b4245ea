#include "lib/bytes/bytes.h"
#include "lib/toolbox/bit_queue.h"
#include "lib/toolbox/dsp.h"
#include "lib/toolbox/rle.h"
#include "lib/toolbox/timers.h"
#include "tests/support/firmware_test.h"

#include <array>

namespace {

using Coder = decltype(rle_compress);

std::string code(Coder coder, const std::string& input, size_t block_size, size_t room = 1000) {
    std::vector<uint8_t> output(room);
    size_t length = 0;
    if (!coder(byte_view(input).data(), input.size(), output.data(), room, block_size, &length)) {
        return "failed";
    }
    return {output.begin(), output.begin() + length};
}

FIRMWARE_TEST(Rle, WritesKnownPacketsAndReadsThemBack) {
    std::string alternating;
    for (int i = 0; i < 65; ++i) alternating += "xy";
    const struct {
        size_t block_size;
        std::string plain;
        std::string packed;
    } examples[] = {
        {3, "RGBRGBRGB", "\x03RGB"},
        {3, "RGBrgbRGBrgb", "\x84RGBrgbRGBrgb"},
        {1, std::string(130, 'x'), "\x7Fx\x03x"},
        {1, "xyyyyz", "\x86xyyyyz"},
        {1, "xyyyyyz", "\x81x\x05y\x81z"},
        {1, alternating, "\xFF" + alternating.substr(0, 127) + "\x83yxy"},
    };
    for (const auto& [block_size, plain, packed] : examples) {
        EXPECT_EQ(code(rle_compress, plain, block_size, packed.size() + 1), packed);
        EXPECT_EQ(code(rle_compress, plain, block_size, packed.size()), "failed");
        EXPECT_EQ(code(rle_decompress, packed, block_size, plain.size()), plain);
        EXPECT_EQ(code(rle_decompress, packed, block_size, plain.size() - 1), "failed");
        EXPECT_EQ(code(rle_decompress, packed.substr(0, packed.size() - 1), block_size), "failed");
    }
    EXPECT_EQ(code(rle_compress, "RGBr", 3), "\x81RGB");
}

FIRMWARE_TEST(BitQueue, ReadsAcrossBytesAndStopsAfterTheLast) {
    const uint8_t bytes[] = {0xA1, 0x23, 0x45, 0x67, 0x8F, 0xED};
    BitQ queue;
    bit_queue_init(&queue, bytes, 44);
    EXPECT_EQ(bit_queue_read(&queue, 4), 0xAu);
    EXPECT_EQ(bit_queue_read(&queue, 32), 0x12345678u);
    EXPECT_FALSE(bit_queue_end(&queue));
    EXPECT_EQ(bit_queue_read(&queue, 32), 0xFEDu);
    EXPECT_TRUE(bit_queue_end(&queue));
    EXPECT_EQ(bit_queue_read(&queue, 8), 0u);
}

FIRMWARE_TEST(Dsp, ShiftsAnImageByAFractionOfAPixel) {
    float kernel[9];
    dsp_2d_kernel_subpixel_translate(3, kernel, -0.25f, -0.5f);
    EXPECT_TRUE(dsp_2d_kernel_is_normalized(3, kernel));

    // Two pixels by one inside their border. Each channel is a multiple of the lowest.
    std::array<uint32_t, 12> source{0, 0, 0, 0, 0, 8, 16, 0, 0, 32, 64, 0};
    for (uint32_t& pixel : source) pixel *= 0x03000201;
    std::array<uint32_t, 2> result{~0u, ~0u};
    const DspImageBuffer from{reinterpret_cast<uint8_t*>(&source[5]), 2, 4, 1};
    const DspImageBuffer to{reinterpret_cast<uint8_t*>(result.data()), 2, 2, 1};

    dsp_2d_kernel_apply(3, kernel, from, to, -1, 0);
    EXPECT_EQ(result, (std::array{0u, 25u * 0x03000201})); // 3/8 of 8 + 32, 1/8 of 16 + 64
    dsp_2d_kernel_apply(3, kernel, from, to, 1, 0);
    EXPECT_EQ(result, (std::array{30u * 0x03000201, 0u}));
}

FIRMWARE_TEST(Timers, ExpireOnTimeEvenAcrossAWrap) {
    const CoarseTimer coarse = coarse_timer_create(20);
    EXPECT_TRUE(precise_timer_wait_for(precise_timer_create(100), [] { return true; }));
    EXPECT_FALSE(precise_timer_wait_for(precise_timer_create(5000), [] { return false; }));
    EXPECT_NEAR(coarse_timer_get_elapsed(coarse), 5, 1);
    EXPECT_FALSE(coarse_timer_is_expired(coarse));
    EXPECT_TRUE(coarse_timer_is_expired({.start = UINT32_MAX - 1, .timeout = 5}));
    EXPECT_FALSE(coarse_timer_is_expired({.start = UINT32_MAX - 1, .timeout = UINT32_MAX}));
}

} // namespace
