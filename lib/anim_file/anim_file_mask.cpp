/*
 * Walks a frame's mask once in pixel order and reports its white pixels as ranges within single
 * rows. The mask encoding picks a reader, which turns the bits into runs of one colour and feeds
 * them to one `RunSplitter`. The splitter's index is the only position kept, so black runs have to
 * pass through it too.
 */
#include "lib/anim_file/anim_file_mask.h"

#include "lib/toolbox/bit_queue.h"

#include <algorithm>

namespace {

constexpr size_t kShortRunBits = 3;
constexpr size_t kLongRunBits = 8;
constexpr uint32_t kLongRunEscape = 7;

/// Turns runs over the pixel index into ranges, split at the row ends.
struct RunSplitter {
    size_t width;
    size_t height;
    const AnimFileMaskPixelRangeCallback& callback;
    size_t index = 0;

    // In a picture 4 wide, a white run of 10 from index 5 gives row 1 from 1 to 4, row 2 from 0 to
    // 4 and row 3 from 0 to 3.
    void run(bool is_white, size_t length) {
        const size_t end = std::min(index + length, width * height);
        while (is_white && index < end) {
            const size_t x = index % width;
            const size_t count = std::min(width - x, end - index);
            callback({index / width, x, x + count});
            index += count;
        }
        index = end;
    }
};

void split_run_lengths(const AnimFileFrameHeader& frame, const uint8_t* mask, RunSplitter& runs) {
    BitQ bits;
    bit_queue_init(&bits, mask, frame.mask_length);
    bool is_white = frame.mask_encoding == AnimFileMaskEncoding::RleFirstWhite;
    for (; !bit_queue_end(&bits); is_white = !is_white) {
        const uint32_t length = bit_queue_read(&bits, kShortRunBits);
        // Seven never stands for itself, so a run of 7 takes the escape too, 11 bits in all.
        runs.run(is_white, length == kLongRunEscape ? bit_queue_read(&bits, kLongRunBits) : length);
    }
}

void split_bitmap(const AnimFileFrameHeader& frame, const uint8_t* mask, RunSplitter& runs) {
    for (size_t bit = 0; bit < frame.mask_length; ++bit) {
        // The top bit of a byte comes first. Neighbouring white pixels are reported one by one,
        // not joined.
        runs.run(mask[bit / 8] & (0x80 >> bit % 8), 1);
    }
}

} // namespace

void anim_file_mask_iterate(const AnimFileHeader& header, const AnimFileFrameHeader& frame,
                            const uint8_t* mask, const AnimFileMaskPixelRangeCallback& callback) {
    RunSplitter runs{header.width, header.height, callback};
    switch (frame.mask_encoding) {
    case AnimFileMaskEncoding::FullyBlack: break;
    case AnimFileMaskEncoding::FullyWhite: runs.run(true, runs.width * runs.height); break;
    case AnimFileMaskEncoding::RleFirstBlack:
    case AnimFileMaskEncoding::RleFirstWhite: split_run_lengths(frame, mask, runs); break;
    case AnimFileMaskEncoding::Bitmap: split_bitmap(frame, mask, runs); break;
    }
}
