/// Reads ".anim" files: one image sequence in named sections, each frame holding only the pixels
/// that changed. Frames are read from the card one at a time, so every call but `anim_file_info`
/// may block on storage. An `AnimFile` belongs to one thread at a time. Owners upload these files:
/// whatever is wrong with one is logged and refused, never fatal.
#pragma once

#include "lib/vesk/base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct AnimFile;
struct Storage;

enum AnimFileOption : uint8_t {
    AnimFileOptionNone,
    /// The decoder keeps its own copy of the picture, so the output may be a window of it.
    AnimFileOptionIntermediateInternalBuffer,
    AnimFileOptionMAX,
};

enum AnimFilePlayFlag : uint8_t {
    AnimFilePlayFlagNone = 0,
    AnimFilePlayFlagFinishCurrent = 1, ///< wait for the last frame of the current section
    AnimFilePlayFlagLoop = 2,
};

constexpr AnimFilePlayFlag operator|(AnimFilePlayFlag left, AnimFilePlayFlag right) {
    return static_cast<AnimFilePlayFlag>(+left | +right);
}

enum AnimFileFrameFlag : uint8_t {
    AnimFileFrameFlagNone = 0,
    AnimFileFrameFlagError = 1,
    AnimFileFrameFlagLast = 2,     ///< the frame drawn is the last of its section
    AnimFileFrameFlagFinished = 4, ///< the section is over and nothing was drawn
    AnimFileFrameFlagLooping = 8,
    AnimFileFrameFlagSwitchToRequested = 16,
    AnimFileFrameFlagNoChange = 32, ///< for callers; the reader never sets it
};

constexpr AnimFileFrameFlag operator|(AnimFileFrameFlag left, AnimFileFrameFlag right) {
    return static_cast<AnimFileFrameFlag>(+left | +right);
}

struct AnimFileInfo {
    size_t width;
    size_t height;
    size_t fps;
    size_t frames;
};

struct AnimFileFrameInfo {
    AnimFileFrameFlag flags;
    /// The index held before the step: in steady play, that of the frame that was just replaced.
    size_t index;
};

/// The section that every file has, spanning all its frames.
inline constexpr const char* kAnimFileDefaultSection = "default";

/// Where the bytes of a file come from.
class AnimFileSource {
public:
    virtual ~AnimFileSource() = default;
    virtual uint64_t size() = 0;
    /// Fills all of `bytes` or answers false.
    virtual bool read(uint32_t offset, std::span<uint8_t> bytes) = 0;
};

void anim_file_free(AnimFile* anim);
using AnimFilePtr = vesk::Owned<AnimFile, anim_file_free>;

/// Opens the file, which stays open, and selects the default section without a loop. Null when it
/// is missing, damaged or too large for the memory that is left.
AnimFilePtr anim_file_alloc(Storage* storage, const char* path, AnimFileOption options);
AnimFilePtr anim_file_alloc(std::unique_ptr<AnimFileSource> source, AnimFileOption options);

AnimFileInfo anim_file_info(const AnimFile* anim);

/// Lends the BGRA8888 buffer that frames are drawn into; needed before the first frame. Without
/// the intermediate option it must have the frame's size and carries the picture between frames.
void anim_file_set_out_buf(AnimFile* anim, size_t width, size_t height, uint8_t* buffer);

/// False, changing nothing, when there is no such section or its record is unsound.
bool anim_file_set_section(AnimFile* anim, AnimFilePlayFlag flags, const char* name);

/// Shifts the picture within the output by pixels and fractions of them, and redraws it. Any
/// offset but zero needs the intermediate option.
void anim_file_set_offset(AnimFile* anim, float x, float y);

/// Advances by one frame and draws it.
AnimFileFrameInfo anim_file_frame(AnimFile* anim);
