#include "lib/toolbox/dsp.h"

#include "lib/vesk/check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr float kTolerance = 0.001f;
constexpr ptrdiff_t kChannels = 4;
constexpr int kFractionBits = 8;

/// One weight of a kernel, at its distance in bytes from the window's centre.
struct Tap {
    ptrdiff_t offset;
    int16_t factor;
};

/// Weights of zero are left out: a translation has at most four others.
std::vector<Tap> make_taps(size_t kernel_sz, const float* kernel, size_t stride) {
    const auto radius = static_cast<ptrdiff_t>(kernel_sz / 2);
    std::vector<Tap> taps;
    for (ptrdiff_t row = -radius; row <= radius; ++row) {
        for (ptrdiff_t column = -radius; column <= radius; ++column) {
            const auto factor = static_cast<int16_t>(*kernel++ * (1 << kFractionBits));
            const ptrdiff_t pixels = row * static_cast<ptrdiff_t>(stride) + column;
            if (factor != 0) taps.push_back({pixels * kChannels, factor});
        }
    }
    return taps;
}

void filter_pixel(const std::vector<Tap>& taps, const uint8_t* centre, uint8_t* out) {
    std::array<int32_t, kChannels> sums{};
    for (const auto [offset, factor] : taps) {
        for (ptrdiff_t i = 0; i < kChannels; ++i) sums[i] += centre[offset + i] * factor;
    }
    for (const int32_t sum : sums) *out++ = static_cast<uint8_t>(sum >> kFractionBits);
}

uint8_t* pixel_at(const DspImageBuffer& image, int64_t x, int64_t y) {
    return image.first_pixel + (y * static_cast<int64_t>(image.stride) + x) * kChannels;
}

} // namespace

bool dsp_2d_kernel_is_normalized(size_t kernel_sz, const float* kernel) {
    vesk_assert(kernel);
    const float sum = std::accumulate(kernel, kernel + kernel_sz * kernel_sz, 0.0f);
    return std::fabs(sum - 1.0f) <= kTolerance;
}

void dsp_2d_kernel_subpixel_translate(size_t kernel_sz, float* kernel, float x, float y) {
    vesk_assert(kernel && kernel_sz > 2 && kernel_sz % 2 == 1);
    const float right = std::fabs(x);
    const float down = std::fabs(y);
    vesk_assert(std::max(right, down) < static_cast<float>(kernel_sz - 1) + kTolerance);

    std::fill_n(kernel, kernel_sz * kernel_sz, 0.0f);
    float* const centre = kernel + kernel_sz * kernel_sz / 2;
    centre[0] = (1 - right) * (1 - down);
    centre[1] = right * (1 - down);
    centre[kernel_sz] = (1 - right) * down;
    centre[kernel_sz + 1] = right * down;
}

void dsp_2d_kernel_apply(size_t kernel_sz, const float* kernel, const DspImageBuffer& src,
                         const DspImageBuffer& dst, int32_t ox, int32_t oy) {
    vesk_assert(kernel && kernel_sz % 2 == 1);
    vesk_assert(dst.width <= src.width && dst.height <= src.height);
    vesk_assert(src.channels == kChannels && dst.channels == kChannels);

    for (size_t y = 0; y < dst.height; ++y) {
        std::fill_n(pixel_at(dst, 0, y), dst.width * kChannels, 0);
    }

    const std::vector<Tap> taps = make_taps(kernel_sz, kernel, src.stride);
    const auto x_end = std::min<int64_t>(static_cast<int64_t>(src.width) - ox, dst.width);
    const auto y_end = std::min<int64_t>(static_cast<int64_t>(src.height) - oy, dst.height);
    for (auto y = std::max<int64_t>(0, -int64_t{oy}); y < y_end; ++y) {
        for (auto x = std::max<int64_t>(0, -int64_t{ox}); x < x_end; ++x) {
            filter_pixel(taps, pixel_at(src, x + ox, y + oy), pixel_at(dst, x, y));
        }
    }
}
