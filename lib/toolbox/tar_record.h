#pragma once
/// The header record of a tar entry. The entry's data follows it, padded to whole records.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr uint32_t kTarRecordSize = 512;
/// Two records of zeros end an archive.
using TarRecord = std::array<uint8_t, kTarRecordSize>;

/// Other values (links, devices, long names) occur too.
enum TarEntryType : char {
    TarEntryTypeFile = '0',
    TarEntryTypeFolder = '5',
};

struct TarHeader {
    std::string name;
    TarEntryType type = TarEntryTypeFile;
    uint32_t size = 0;
};

constexpr uint32_t tar_padding(uint32_t size) {
    return (kTarRecordSize - size % kTarRecordSize) % kTarRecordSize;
}

bool tar_record_has_posix_magic(const TarRecord& record);

/// Nothing for a wrong checksum, or a size that is no 32-bit number.
std::optional<TarHeader> tar_record_decode(const TarRecord& record);

/// A classic record, without magic, owner or time. Nothing for a name of over 100 characters.
std::optional<TarRecord> tar_record_encode(const TarHeader& header);
