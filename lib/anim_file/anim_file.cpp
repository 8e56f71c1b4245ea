/*
 * Steps through the frames of an animation, one per call, from a source of bytes. Opening checks
 * the header and the free heap, loads the section records and selects the whole range; choosing a
 * section later replaces that range or queues the new one. A step first lets `advance` settle
 * which frame is wanted, then reads its header, mask and pixels and hands them to the image
 * decoder. The wanted and the loaded file offset are the shared state: while they are equal, the
 * wanted frame has been read already.
 */
#include "lib/anim_file/anim_file.h"

#include "lib/anim_file/anim_file_format.h"
#include "lib/anim_file/anim_file_img.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr char TAG[] = "AnimFile";

/// What an animation must leave of the heap, so that a few large uploads cannot starve the system.
constexpr size_t kHeapReserve = 128 * 1024;

/// Walking further to a section, frame by frame on the card, would stall the display.
constexpr uint32_t kMaxWalkedFrames = 512;

void log_failure() {
    VESK_LOG_E(TAG, "Error! Enable ANIM_FILE_DETAILED_ERRORS for detail");
}

struct AnimFileRange {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t start_offset = 0;
    AnimFilePlayFlag flags = AnimFilePlayFlagNone;
};

class StorageSource final : public AnimFileSource {
public:
    StorageSource(Storage* storage, const char* path) : file_{storage, path} {}

    uint64_t size() override { return file_.size(); }

    bool read(uint32_t offset, std::span<uint8_t> bytes) override {
        if (bytes.empty()) return true;
        // Frames follow each other, so most reads spare the storage service a seek.
        const bool is_read =
            (position_ == offset || file_.seek(offset)) && file_.read(bytes) == bytes.size();
        // After a failed or short read the place in the file is unknown, so it is forgotten and
        // the next read seeks.
        position_ = is_read ? std::optional<uint32_t>{offset + bytes.size()} : std::nullopt;
        return is_read;
    }

private:
    ScopedFile file_;
    std::optional<uint32_t> position_;
};

} // namespace

// Members are initialised in the order of their declaration, and `frame_offsets` starts out with
// `header.frames_offset()`, so `header` has to stay above it.
struct AnimFile {
    std::unique_ptr<AnimFileSource> file;
    AnimFileHeader header;
    std::vector<uint8_t> sections;
    std::vector<uint8_t> mask;
    AnimFileImg img;

    /// Of the first frames, as far as a section has made us walk.
    std::vector<uint32_t> frame_offsets{header.frames_offset()};

    AnimFileRange active{};
    std::optional<AnimFileRange> pending{};
    uint32_t frame_idx = 0;
    uint32_t requested_frame_offset = 0;
    uint32_t loaded_frame_offset = 0; ///< 0 while no frame is loaded
    uint32_t loaded_frame_size = 0;
    /// What has happened since the last step that was answered without an error.
    AnimFileFrameFlag external_flags = AnimFileFrameFlagNone;

    void rewind(AnimFileFrameFlag reason) {
        frame_idx = active.start;
        requested_frame_offset = active.start_offset;
        external_flags = external_flags | reason;
    }

    // Takes the range by value: `advance` passes `*pending`, which the reset below destroys.
    void anim_file_start_set_precomputed(AnimFileRange range) {
        active = range;
        pending.reset();
        rewind(AnimFileFrameFlagSwitchToRequested);
    }

    /// Picks the frame to draw; false when the range is over.
    bool advance() {
        // The wanted frame has not been loaded yet: after a switch to another place, or after a
        // failed read, which is thus tried again. The index stays as it is.
        if (requested_frame_offset != loaded_frame_offset) return true;
        if (frame_idx != active.end) {
            ++frame_idx;
            // Frames lie back to back. One at offset 100 with a mask of 10 bits and 6 pixel bytes
            // takes 5 + 2 + 6 = 13 bytes, so the next begins at 113.
            requested_frame_offset += loaded_frame_size;
        } else if (pending) {
            // Comes before the loop flag, so that a queued section ends a loop.
            anim_file_start_set_precomputed(*pending);
        } else if (active.flags & AnimFilePlayFlagLoop) {
            rewind(AnimFileFrameFlagLooping);
        } else {
            return false;
        }
        return true;
    }

    std::optional<AnimFileFrameHeader> read_frame_header(uint32_t offset) {
        std::array<uint8_t, AnimFileFrameHeader::kSize> bytes{};
        return file->read(offset, bytes) ? anim_file_parse_frame_header(header, bytes)
                                         : std::nullopt;
    }

    /// Whether the section's first frame lies where its record says. Far into a long file, any
    /// frame header at that place is believed.
    bool starts_at_its_offset(const AnimFileSection& section) {
        if (section.start > kMaxWalkedFrames) {
            return read_frame_header(section.frame_offs).has_value();
        }
        // Entry n is the offset of frame n. For a section start of 3 with just the first entry
        // known, the headers of frames 0 to 2 are read. What has been found is kept, so choosing
        // the section again reads nothing here.
        while (frame_offsets.size() <= section.start) {
            const auto frame = read_frame_header(frame_offsets.back());
            if (!frame) return false;
            frame_offsets.push_back(frame_offsets.back() + frame->frame_size());
        }
        return frame_offsets[section.start] == section.frame_offs;
    }

    bool anim_file_seq_render_frame() {
        const auto frame = read_frame_header(requested_frame_offset);
        // Raw frames are exempt from the header's pixel limit, so their length is held against the
        // buffer here.
        if (!frame || frame->pixel_length > img.input().size()) return false;
        const uint32_t mask_offset = requested_frame_offset + AnimFileFrameHeader::kSize;
        if (!file->read(mask_offset, std::span{mask}.first(frame->mask_bytes())) ||
            !file->read(mask_offset + frame->mask_bytes(),
                        img.input().first(frame->pixel_length))) {
            return false;
        }
        // Noted before decoding, so a frame that was read but cannot be decoded is passed over by
        // the next step, which needs its size for that.
        loaded_frame_offset = requested_frame_offset;
        loaded_frame_size = frame->frame_size();
        return img.anim_file_img_full_decode(*frame, mask.data());
    }
};

namespace {

std::optional<AnimFileHeader> anim_file_load_header(AnimFileSource& source) {
    std::array<uint8_t, AnimFileHeader::kSize> bytes{};
    const uint64_t size = source.size();
    return source.read(0, bytes) ? anim_file_parse_header(bytes, size) : std::nullopt;
}

AnimFilePtr load(std::unique_ptr<AnimFileSource> source, AnimFileOption options) {
    const auto header = anim_file_load_header(*source);
    // Summed in 64 bits, where a huge declared length cannot wrap, and compared before the buffers
    // are allocated, so that an oversized file is refused early.
    if (!header || uint64_t{header->sections_chunk_length} + kHeapReserve +
                           AnimFileImg::memory_needed(*header, options) >
                       memmgr_heap_get_max_free_block()) {
        return nullptr;
    }

    std::vector<uint8_t> sections(header->sections_chunk_length);
    if (!source->read(AnimFileHeader::kSize, sections) ||
        !anim_file_load_validate_section_0(*header, sections)) {
        return nullptr;
    }
    AnimFilePtr anim{new AnimFile{
        .file = std::move(source),
        .header = *header,
        .sections = std::move(sections),
        .mask = std::vector<uint8_t>((header->max_mask_length + 7U) / 8),
        .img = {*header, options},
    }};
    // The check of section 0 has just proved that the default section is this very range, so no
    // lookup is needed.
    anim->anim_file_start_set_precomputed({0, header->frame_count - 1, header->frames_offset()});
    return anim;
}

} // namespace

AnimFilePtr anim_file_alloc(std::unique_ptr<AnimFileSource> source, AnimFileOption options) {
    vesk_check(source && options < AnimFileOptionMAX);
    AnimFilePtr anim = load(std::move(source), options);
    if (!anim) log_failure();
    return anim;
}

AnimFilePtr anim_file_alloc(Storage* storage, const char* path, AnimFileOption options) {
    vesk_check(storage && path);
    return anim_file_alloc(std::make_unique<StorageSource>(storage, path), options);
}

void anim_file_free(AnimFile* anim) {
    vesk_check(anim);
    delete anim;
}

AnimFileInfo anim_file_info(const AnimFile* anim) {
    vesk_check(anim);
    return {anim->header.width, anim->header.height, anim->header.fps, anim->header.frame_count};
}

void anim_file_set_out_buf(AnimFile* anim, size_t width, size_t height, uint8_t* buffer) {
    vesk_check(anim);
    anim->img.anim_file_img_init(buffer, width, height);
}

bool anim_file_set_section(AnimFile* anim, AnimFilePlayFlag flags, const char* name) {
    vesk_check(anim && name);
    const auto section = anim_file_find_section(anim->header, anim->sections, name);
    if (!section || !anim->starts_at_its_offset(*section)) {
        log_failure();
        return false;
    }
    const AnimFileRange range{section->start, section->end, section->frame_offs, flags};
    // Within a range, a switch that waits is queued: at index 4 of 0 to 9, the frames up to 9
    // still play. A later request replaces a queued one. At the last index there is nothing to
    // wait for.
    if ((flags & AnimFilePlayFlagFinishCurrent) && anim->frame_idx != anim->active.end) {
        anim->pending = range;
    } else {
        anim->anim_file_start_set_precomputed(range);
    }
    return true;
}

void anim_file_set_offset(AnimFile* anim, float x, float y) {
    vesk_check(anim);
    // Moving the picture right means moving the window over it left: an offset of 2 puts the
    // cutout at -2.
    anim->img.anim_file_img_set_cutout(-x, -y);
}

AnimFileFrameInfo anim_file_frame(AnimFile* anim) {
    vesk_check(anim && anim->img.has_output());
    const size_t index = anim->frame_idx;
    AnimFileFrameFlag outcome = AnimFileFrameFlagFinished;
    if (anim->advance()) {
        if (!anim->anim_file_seq_render_frame()) {
            log_failure();
            return {AnimFileFrameFlagError, index};
        }
        outcome =
            anim->frame_idx == anim->active.end ? AnimFileFrameFlagLast : AnimFileFrameFlagNone;
    }
    return {std::exchange(anim->external_flags, AnimFileFrameFlagNone) | outcome, index};
}
