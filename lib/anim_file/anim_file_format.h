/// The ".anim" container: a header, a chunk of section records, a chunk of frames. All numbers are
/// little-endian. Whatever these parsers return has been checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum AnimFileColorFormat : uint8_t {
    AnimFileColorFormatBgr888,
    AnimFileColorFormatGray4,
    AnimFileColorFormatBgra8888,
};

/// A white pixel of the mask changes in this frame; a black one keeps its value.
enum class AnimFileMaskEncoding : uint8_t {
    FullyBlack,
    FullyWhite,
    RleFirstBlack,
    RleFirstWhite,
    Bitmap,
};

enum class AnimFilePixelEncoding : uint8_t { Raw, Rle, QoiLike };

struct AnimFileHeader {
    static constexpr uint32_t kSize = 34;

    uint8_t width;
    uint8_t height;
    AnimFileColorFormat color_format;
    uint16_t max_mask_length;  ///< bits
    uint16_t max_pixel_length; ///< bytes, of compressed frames
    uint8_t fps;
    uint32_t sections_chunk_length;
    uint32_t frames_chunk_length;
    uint32_t section_count;
    uint32_t frame_count;

    uint32_t frames_offset() const { return kSize + sections_chunk_length; }
};

struct AnimFileSection {
    uint32_t start;
    uint32_t end;        ///< inclusive
    uint32_t frame_offs; ///< file offset of frame `start`
    std::string_view name;
};

/// Followed by the mask and then the pixels.
struct AnimFileFrameHeader {
    static constexpr uint32_t kSize = 5;

    AnimFileMaskEncoding mask_encoding;
    AnimFilePixelEncoding pixel_encoding;
    uint16_t mask_length;  ///< bits
    uint16_t pixel_length; ///< bytes

    uint32_t mask_bytes() const { return (mask_length + 7U) / 8; }
    uint32_t frame_size() const { return kSize + mask_bytes() + pixel_length; }
};

std::optional<AnimFileHeader> anim_file_parse_header(std::span<const uint8_t> bytes,
                                                     uint64_t file_size);

/// Whether the records are well-formed and the first is the default section.
bool anim_file_load_validate_section_0(const AnimFileHeader& header,
                                       std::span<const uint8_t> chunk);

/// The last record of that name in a valid chunk, provided that its frames can lie where it says.
std::optional<AnimFileSection> anim_file_find_section(const AnimFileHeader& header,
                                                      std::span<const uint8_t> chunk,
                                                      std::string_view name);

std::optional<AnimFileFrameHeader> anim_file_parse_frame_header(const AnimFileHeader& header,
                                                                std::span<const uint8_t> bytes);
