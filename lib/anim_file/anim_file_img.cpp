/*
 * Decodes one frame at a time and puts its changed pixels into a picture that lasts between
 * frames. The owner reads the packed bytes into `input()`; `decode` then undoes the compression,
 * `unpack` brings the pixels to BGRA8888, `disperse` spreads them over the places that the mask
 * marks, and `cut` renews the output. With the intermediate option the lasting picture is internal
 * and `cut` draws a shifted window of it; otherwise the output buffer is itself the picture.
 */
#include "lib/anim_file/anim_file_img.h"

#include "lib/anim_file/anim_file_mask.h"
#include "lib/anim_file/anim_file_qoi.h"
#include "lib/toolbox/dsp.h"
#include "lib/toolbox/rle.h"
#include "lib/vesk/vesk.h"

#include <algorithm>
#include <cmath>

namespace {

/// Bytes that the run-length encoding repeats as one, by colour format.
constexpr size_t block_sizes[] = {3, 1, 4};

size_t padded_size(const AnimFileHeader& header) {
    return (header.width + 2U) * (header.height + 2U) * AnimFileImg::kPixelSize;
}

uint8_t* put_opaque(uint8_t* out, uint8_t blue, uint8_t green, uint8_t red) {
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = 255;
    return out + AnimFileImg::kPixelSize;
}

// Two pixels per byte, high nibble first, each nibble as the upper half of its channel value: 0x3A
// becomes 0x30 and 0xA0.
void unpack_gray4(std::span<const uint8_t> packed, uint8_t* out) {
    for (const uint8_t pair : packed) {
        const uint8_t first = pair & 0xF0;
        const auto second = static_cast<uint8_t>(pair << 4);
        out = put_opaque(put_opaque(out, first, first, first), second, second, second);
    }
}

void unpack_bgr888(std::span<const uint8_t> packed, uint8_t* out) {
    for (size_t i = 0; i < packed.size(); i += 3) {
        out = put_opaque(out, packed[i], packed[i + 1], packed[i + 2]);
    }
}

} // namespace

size_t AnimFileImg::memory_needed(const AnimFileHeader& header, AnimFileOption options) {
    // For 72x16 a padded picture is 74 * 18 * 4 = 5328 bytes, which makes 15984 without the
    // option. The factors are one above the two or three buffers that the constructor sizes.
    return padded_size(header) * (options == AnimFileOptionNone ? 3 : 4);
}

AnimFileImg::AnimFileImg(const AnimFileHeader& header, AnimFileOption options)
    : header_{header}, buffer_a_(padded_size(header)), buffer_b_(padded_size(header)),
      buffer_persistent_(options == AnimFileOptionNone ? 0 : padded_size(header)) {
    anim_file_img_set_cutout(0, 0);
}

void AnimFileImg::anim_file_img_init(uint8_t* buffer, size_t width, size_t height) {
    vesk_check(buffer);
    // Without the internal picture, frames are written straight into this buffer with the frame's
    // width as stride.
    vesk_check(is_intermediate() || (width == header_.width && height == header_.height));
    buffer_cutout_ = buffer;
    cutout_w_ = width;
    cutout_h_ = height;
    cut();
}

void AnimFileImg::anim_file_img_set_cutout(float x, float y) {
    constexpr float kNegligible = 0.001F;
    vesk_check(is_intermediate() || (std::abs(x) <= kNegligible && std::abs(y) <= kNegligible));
    cutout_x_ = static_cast<int>(std::floor(x));
    cutout_y_ = static_cast<int>(std::floor(y));
    // The floor gives whole pixels and the kernel takes the rest, above -1 and up to 0: -1.25
    // splits into -2 and -0.75.
    dsp_2d_kernel_subpixel_translate(kKernelSize, cutout_kernel_, std::floor(x) - x,
                                     std::floor(y) - y);
    cut();
}

bool AnimFileImg::anim_file_img_full_decode(const AnimFileFrameHeader& frame, const uint8_t* mask) {
    std::optional<Bytes> pixels = decode(frame);
    if (pixels && frame.pixel_encoding != AnimFilePixelEncoding::QoiLike) pixels = unpack(*pixels);
    // A failure here may leave part of the frame in the picture; `cut` is skipped, so a separate
    // output keeps its last state.
    if (!pixels || !disperse(frame, mask, *pixels)) return false;
    cut();
    return true;
}

std::optional<AnimFileImg::Bytes> AnimFileImg::decode(const AnimFileFrameHeader& frame) {
    const Bytes from_file = input().first(frame.pixel_length);
    std::optional<size_t> size;
    switch (frame.pixel_encoding) {
    case AnimFilePixelEncoding::Raw: return from_file;
    case AnimFilePixelEncoding::Rle:
        if (size_t length = 0;
            rle_decompress(from_file.data(), from_file.size(), buffer_b_.data(), buffer_b_.size(),
                           block_sizes[header_.color_format], &length)) {
            size = length;
        }
        break;
    case AnimFilePixelEncoding::QoiLike: size = anim_file_qoi_decode(from_file, buffer_b_); break;
    }
    return size ? std::optional{Bytes{buffer_b_}.first(*size)} : std::nullopt;
}

std::optional<AnimFileImg::Bytes> AnimFileImg::unpack(Bytes decoded) {
    if (decoded.size() % block_sizes[header_.color_format] != 0) return std::nullopt;
    if (header_.color_format == AnimFileColorFormatBgra8888) return decoded;
    const bool is_gray = header_.color_format == AnimFileColorFormatGray4;
    // 36 packed bytes make 72 grey pixels and 288 bytes, or 12 BGR pixels and 48 bytes.
    const size_t size = (is_gray ? decoded.size() * 2 : decoded.size() / 3) * kPixelSize;
    // Pixels grow from a nibble or three bytes to four bytes, so unpacking in place would
    // overwrite input not yet read.
    std::vector<uint8_t>& other = decoded.data() == buffer_a_.data() ? buffer_b_ : buffer_a_;
    if (size > other.size()) return std::nullopt;
    (is_gray ? unpack_gray4 : unpack_bgr888)(decoded, other.data());
    return Bytes{other}.first(size);
}

bool AnimFileImg::disperse(const AnimFileFrameHeader& frame, const uint8_t* mask, Bytes pixels) {
    struct {
        uint8_t* picture;
        size_t stride;
        Bytes left;
        bool is_short = false;
    } state{is_intermediate() ? persistent_origin() : buffer_cutout_,
            is_intermediate() ? persistent_stride() : header_.width, pixels};

    // A single capture keeps the callback off the heap.
    anim_file_mask_iterate(header_, frame, mask, [&state](const AnimFileMaskPixelRange& range) {
        const size_t wanted = (range.x_end - range.x_start) * kPixelSize;
        const size_t size = std::min(wanted, state.left.size());
        std::copy_n(state.left.begin(), size,
                    state.picture + (range.y * state.stride + range.x_start) * kPixelSize);
        state.left = state.left.subspan(size);
        state.is_short |= size < wanted;
    });

    // An odd number of grey pixels fills its last byte with a nibble of padding.
    const size_t padding = header_.color_format == AnimFileColorFormatGray4 ? kPixelSize : 0;
    // Three grey pixels come as 2 bytes, unpacked to 4 pixels, so one is left over. More than that
    // means that mask and pixels disagree.
    return !state.is_short && state.left.size() <= padding;
}

void AnimFileImg::cut() {
    // The constructor gets here before there is an output buffer.
    if (is_intermediate() && has_output()) {
        dsp_2d_kernel_apply(
            kKernelSize, cutout_kernel_,
            {persistent_origin(), header_.width, persistent_stride(), header_.height, kPixelSize},
            {buffer_cutout_, cutout_w_, cutout_w_, cutout_h_, kPixelSize}, cutout_x_, cutout_y_);
    }
}
