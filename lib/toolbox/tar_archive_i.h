#pragma once
/// What the reading and the writing half of `TarArchive` share.

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/compress.h"
#include "lib/toolbox/tar_archive.h"
#include "lib/toolbox/tar_record.h"

inline constexpr char kTarTag[] = "TarArch";
inline constexpr size_t kTarCopyBlockSize = 16384;
/// Retries ride out short conflicts with other users of a file.
inline constexpr int kTarOpenAttempts = 10;
inline constexpr uint32_t kTarRetryDelayMs = 25;

struct TarArchive {
    Storage* storage;
    std::string path{};
    ScopedFile stream{};

    /// Null for a plain archive.
    CompressStreamDecoderPtr decoder{};
    /// Where the tar data, compressed or not, begins in the file.
    uint32_t header_skip = 0;
    tar_unpack_file_cb unpack_cb{};

    /// The file entry being written.
    uint32_t entry_size = 0;
    uint32_t entry_remaining = 0;

    /// Opening that path once more would wait for ever.
    bool is_own_file(const std::string& other) const {
        return storage_common_equivalent_path(storage, path.c_str(), other.c_str());
    }
};
