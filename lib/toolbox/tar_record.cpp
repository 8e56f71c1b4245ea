#include "lib/toolbox/tar_record.h"

#include "lib/bytes/bytes.h"
#include "lib/toolbox/text.h"
#include "lib/vesk/string.h"

#include <charconv>
#include <cinttypes>
#include <numeric>

namespace {

using namespace std::string_view_literals;

struct Field {
    size_t offset;
    size_t width;
};

constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kOwner{108, 8};
constexpr Field kGroup{116, 8};
constexpr Field kSize{124, 12};
constexpr Field kTime{136, 12};
constexpr Field kChecksum{148, 8};
constexpr Field kType{156, 1};
constexpr Field kMagic{257, 8};
constexpr Field kNamePrefix{345, 155};

ByteView bytes_of(const TarRecord& record, Field field) {
    return ByteView{record}.subspan(field.offset, field.width);
}

/// A text that fills its field has no terminator.
std::string_view read_text(const TarRecord& record, Field field) {
    return ByteReader{bytes_of(record, field)}.text(field.width);
}

std::optional<uint32_t> read_octal(const TarRecord& record, Field field) {
    const std::string_view digits = text_trim(read_text(record, field), " ");
    if (digits.empty()) return 0;
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(digits.begin(), digits.end(), value, 8);
    if (error != std::errc{} || stop != digits.end()) return std::nullopt;
    return value;
}

void write_text(TarRecord& record, Field field, std::string_view text) {
    ByteWriter{ByteSpan{record}.subspan(field.offset)}.text(text, field.width);
}

void write_octal(TarRecord& record, Field field, uint32_t value) {
    write_text(record, field, vesk::format("%0*" PRIo32, static_cast<int>(field.width - 1), value));
}

/// The checksum's own field counts as spaces.
uint32_t checksum(const TarRecord& record) {
    const auto sum = [](ByteView bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0u); };
    return sum(record) - sum(bytes_of(record, kChecksum)) + kChecksum.width * ' ';
}

} // namespace

bool tar_record_has_posix_magic(const TarRecord& record) {
    return text_view(bytes_of(record, kMagic)) == "ustar\00000"sv;
}

std::optional<TarHeader> tar_record_decode(const TarRecord& record) {
    const std::optional<uint32_t> size = read_octal(record, kSize);
    if (!size || read_octal(record, kChecksum) != checksum(record)) return std::nullopt;

    // The oldest archivers leave the type of a file empty.
    const std::string_view type = read_text(record, kType);
    TarHeader header{std::string{read_text(record, kName)},
                     type.empty() ? TarEntryTypeFile : static_cast<TarEntryType>(type[0]), *size};
    const std::string_view prefix = read_text(record, kNamePrefix);
    if (tar_record_has_posix_magic(record) && !prefix.empty()) {
        header.name = std::string{prefix} + '/' + header.name;
    }
    return header;
}

std::optional<TarRecord> tar_record_encode(const TarHeader& header) {
    if (header.name.size() > kName.width) return std::nullopt;
    TarRecord record{};
    write_text(record, kName, header.name);
    write_octal(record, kMode, header.type == TarEntryTypeFolder ? 0755 : 0644);
    write_octal(record, kOwner, 0);
    write_octal(record, kGroup, 0);
    write_octal(record, kSize, header.size);
    write_octal(record, kTime, 0);
    record[kType.offset] = static_cast<uint8_t>(header.type);
    write_octal(record, kChecksum, checksum(record));
    return record;
}
