#pragma once
/// A low-pass filter and small image kernels. A kernel is `kernel_sz` x `kernel_sz` weights, row by
/// row, and `kernel_sz` is odd.

#include <cstddef>
#include <cstdint>

struct DspImageBuffer {
    uint8_t* first_pixel = nullptr;
    size_t width = 0;
    size_t stride = 0; ///< Pixels from one row to the next.
    size_t height = 0;
    size_t channels = 4; ///< Bytes a pixel; only 4 is supported.
};

constexpr float dsp_low_pass(float input, float prev_output, float alpha) {
    return alpha * prev_output + (1.0f - alpha) * input;
}

bool dsp_2d_kernel_is_normalized(size_t kernel_sz, const float* kernel);

/// Bilinear weights that sample the point -x to the right of and -y below the centre, for x and y
/// in (-1, 0].
void dsp_2d_kernel_subpixel_translate(size_t kernel_sz, float* kernel, float x, float y);

/// Filters `src` into `dst`, whose origin lies at (`ox`, `oy`) in `src`; pixels outside `src` are
/// cleared. Reads `kernel_sz / 2` pixels beyond every edge of `src`: the caller supplies that
/// border.
void dsp_2d_kernel_apply(size_t kernel_sz, const float* kernel, const DspImageBuffer& src,
                         const DspImageBuffer& dst, int32_t ox, int32_t oy);
