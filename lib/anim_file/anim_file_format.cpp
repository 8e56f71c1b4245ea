/*
 * Turns the raw bytes of the container into header, section and frame records, or answers nothing
 * when they break a rule. The header comes first, because the other parsers measure their records
 * against its counts and limits. Section records are taken off their chunk one by one, which
 * relies on its last byte being zero; `anim_file_load_validate_section_0` checks that and must
 * therefore run before a search by name.
 */
#include "lib/anim_file/anim_file_format.h"

#include "lib/anim_file/anim_file.h"
#include "lib/bytes/bytes.h"

#include <algorithm>

namespace {

constexpr std::string_view kSignature = "bicycle1";
constexpr size_t kSectionNumbersSize = 12;
// 12 + 8 = 20 bytes: the numbers and the name of the one record that must be there, `sizeof`
// counting its closing zero.
constexpr size_t kMinSectionsChunkLength = kSectionNumbersSize + sizeof("default");

/// Takes the first record off a chunk that ends in a zero byte.
std::optional<AnimFileSection> take_section(std::span<const uint8_t>& chunk) {
    // Ends the walk: 12 bytes or fewer leave no room for a name, and such a remainder is ignored.
    if (chunk.size() <= kSectionNumbersSize) return std::nullopt;
    ByteReader reader{chunk};
    const AnimFileSection section{
        .start = reader.u32(),
        .end = reader.u32(),
        .frame_offs = reader.u32(),
        .name = reinterpret_cast<const char*>(&chunk[kSectionNumbersSize]),
    };
    // The default record takes 12 + 7 + 1 = 20 bytes. The zero at the end of the chunk stops the
    // name, and thus this step, from passing it.
    chunk = chunk.subspan(kSectionNumbersSize + section.name.size() + 1);
    return section;
}

/// The frames before and after the section's start need room for their headers at least.
bool fits_frames_chunk(const AnimFileHeader& header, const AnimFileSection& section) {
    if (section.start > section.end || section.end >= header.frame_count) return false;
    // Signed and 64 bits wide, so that an offset ahead of the frames comes out negative instead of
    // wrapping.
    const int64_t before = int64_t{section.frame_offs} - header.frames_offset();
    const int64_t after = header.frames_chunk_length - before;
    if (section.start == 0) return before == 0;
    // Start 3 of 10 frames needs at least 15 bytes before it and 35 from it on.
    return before >= int64_t{section.start} * AnimFileFrameHeader::kSize &&
           after >= int64_t{header.frame_count - section.start} * AnimFileFrameHeader::kSize;
}

} // namespace

std::optional<AnimFileHeader> anim_file_parse_header(std::span<const uint8_t> bytes,
                                                     uint64_t file_size) {
    ByteReader reader{bytes};
    const std::span<const uint8_t> signature = reader.bytes(kSignature.size());
    const uint8_t flags = reader.u8();
    AnimFileHeader header{};
    header.width = reader.u8();
    header.height = reader.u8();
    header.color_format = static_cast<AnimFileColorFormat>(reader.u8());
    header.max_mask_length = reader.u16();
    header.max_pixel_length = reader.u16();
    header.fps = reader.u8();
    // Passed over unread; with this byte the fields add up to the 34 of `kSize`.
    reader.skip(1);
    header.sections_chunk_length = reader.u32();
    header.frames_chunk_length = reader.u32();
    header.section_count = reader.u32();
    header.frame_count = reader.u32();

    const bool is_known = reader.ok() &&
                          std::equal(signature.begin(), signature.end(), kSignature.begin()) &&
                          flags == 0 && header.color_format <= AnimFileColorFormatBgra8888;
    // A count of zero frames would make the last index, `frame_count - 1`, wrap around.
    const bool is_playable = header.width > 0 && header.height > 0 && header.fps > 0 &&
                             header.section_count > 0 && header.frame_count > 0;
    const uint64_t declared_size =
        uint64_t{AnimFileHeader::kSize} + header.sections_chunk_length + header.frames_chunk_length;
    // The sum must match exactly, and the limit lets 32-bit offsets reach every byte of the file.
    const bool sizes_agree = declared_size == file_size && file_size <= UINT32_MAX &&
                             header.sections_chunk_length >= kMinSectionsChunkLength;
    return is_known && is_playable && sizes_agree ? std::optional{header} : std::nullopt;
}

bool anim_file_load_validate_section_0(const AnimFileHeader& header,
                                       std::span<const uint8_t> chunk) {
    if (chunk.empty() || chunk.back() != 0) return false;
    const auto first = take_section(chunk);
    uint32_t count = 1;
    while (take_section(chunk)) ++count;
    return first && first->name == kAnimFileDefaultSection && first->start == 0 &&
           first->end == header.frame_count - 1 && first->frame_offs == header.frames_offset() &&
           count <= header.section_count;
}

std::optional<AnimFileSection> anim_file_find_section(const AnimFileHeader& header,
                                                      std::span<const uint8_t> chunk,
                                                      std::string_view name) {
    std::optional<AnimFileSection> found;
    while (const auto section = take_section(chunk)) {
        if (section->name == name) found = section;
    }
    // Judged after the search, so an unsound last record does not fall back on an earlier one of
    // the same name.
    return found && fits_frames_chunk(header, *found) ? found : std::nullopt;
}

std::optional<AnimFileFrameHeader> anim_file_parse_frame_header(const AnimFileHeader& header,
                                                                std::span<const uint8_t> bytes) {
    ByteReader reader{bytes};
    // One byte holds both encodings: 0x12 is mask 1, fully white, and pixels 2, QOI-like.
    const uint8_t joint_encoding = reader.u8();
    const AnimFileFrameHeader frame{
        .mask_encoding = static_cast<AnimFileMaskEncoding>(joint_encoding >> 4),
        .pixel_encoding = static_cast<AnimFilePixelEncoding>(joint_encoding & 0x0F),
        .mask_length = reader.u16(),
        .pixel_length = reader.u16(),
    };
    const bool is_known = reader.ok() && frame.mask_encoding <= AnimFileMaskEncoding::Bitmap &&
                          frame.pixel_encoding <= AnimFilePixelEncoding::QoiLike;
    // A mask of one colour needs no bits, so a length there is refused.
    const bool mask_fits =
        frame.mask_encoding <= AnimFileMaskEncoding::FullyWhite
            ? frame.mask_length == 0
            : header.max_mask_length > 0 && frame.mask_length <= header.max_mask_length;
    const bool pixels_fit = frame.pixel_encoding == AnimFilePixelEncoding::Raw ||
                            frame.pixel_length <= header.max_pixel_length;
    return is_known && mask_fits && pixels_fit ? std::optional{frame} : std::nullopt;
}
