/// Walks a frame's mask straight from its bits.
#pragma once

#include "lib/anim_file/anim_file_format.h"

#include <functional>

/// A run of changed pixels within one row; `x_end` is exclusive.
struct AnimFileMaskPixelRange {
    size_t y;
    size_t x_start;
    size_t x_end;
};

using AnimFileMaskPixelRangeCallback = std::function<void(const AnimFileMaskPixelRange&)>;

/// Reports the runs in row-major order. What the mask names beyond the last row is left out.
void anim_file_mask_iterate(const AnimFileHeader& header, const AnimFileFrameHeader& frame,
                            const uint8_t* mask, const AnimFileMaskPixelRangeCallback& callback);
