/// Turns the bytes of one frame into the picture, in four steps: decode (undo the compression),
/// unpack (to BGRA8888), disperse (to where the mask says) and cut (the output window). Nothing is
/// allocated per frame.
#pragma once

#include "lib/anim_file/anim_file.h"
#include "lib/anim_file/anim_file_format.h"

#include <vector>

class AnimFileImg {
public:
    static constexpr size_t kPixelSize = 4;

    /// The bytes that playing such a file takes, a full-size output buffer included.
    static size_t memory_needed(const AnimFileHeader& header, AnimFileOption options);

    AnimFileImg(const AnimFileHeader& header, AnimFileOption options);

    void anim_file_img_init(uint8_t* buffer, size_t width, size_t height);
    bool has_output() const { return buffer_cutout_ != nullptr; }

    /// Puts the output window's origin at this point of the frame.
    void anim_file_img_set_cutout(float x, float y);

    /// Where the caller puts a frame's pixel data before `anim_file_img_full_decode`.
    std::span<uint8_t> input() { return buffer_a_; }

    /// On failure the picture may be partly changed.
    bool anim_file_img_full_decode(const AnimFileFrameHeader& frame, const uint8_t* mask);

private:
    using Bytes = std::span<const uint8_t>;
    static constexpr size_t kKernelSize = 3;

    std::optional<Bytes> decode(const AnimFileFrameHeader& frame);
    std::optional<Bytes> unpack(Bytes decoded);
    bool disperse(const AnimFileFrameHeader& frame, const uint8_t* mask, Bytes pixels);
    void cut();

    bool is_intermediate() const { return !buffer_persistent_.empty(); }
    size_t persistent_stride() const { return header_.width + 2U; }
    uint8_t* persistent_origin() {
        return &buffer_persistent_[(persistent_stride() + 1) * kPixelSize];
    }

    const AnimFileHeader header_;
    std::vector<uint8_t> buffer_a_;
    std::vector<uint8_t> buffer_b_;
    /// The whole picture within a transparent border of one pixel, which the kernel reaches into.
    std::vector<uint8_t> buffer_persistent_;
    uint8_t* buffer_cutout_ = nullptr;
    size_t cutout_w_ = 0;
    size_t cutout_h_ = 0;
    int cutout_x_ = 0;
    int cutout_y_ = 0;
    float cutout_kernel_[kKernelSize * kKernelSize]{};
};
