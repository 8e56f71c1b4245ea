#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive_i.h"

#include <algorithm>
#include <vector>

namespace {

/// One pass over an archive. The archive is outside input: no name or size in it is trusted.
class Unpacker {
public:
    Unpacker(TarArchive& archive, const char* destination, const TarArchiveNameConverter& converter)
        : archive_{archive}, decoder_{archive.decoder.get()}, destination_{destination},
          converter_{converter} {}

    bool run() {
        if (!rewind()) return false;
        TarRecord record;
        for (uint64_t position = 0; seek(position) && read(record);) {
            if (std::all_of(record.begin(), record.end(), std::logical_not{})) {
                return !decoder_ || compress_stream_decoder_verify(decoder_);
            }
            const std::optional<TarHeader> header = tar_record_decode(record);
            if (!header) return false;
            position += uint64_t{kTarRecordSize} + header->size + tar_padding(header->size);
            if (position > UINT32_MAX || !extract(*header)) return false;
        }
        return false;
    }

private:
    bool rewind() {
        return archive_.stream.seek(archive_.header_skip) &&
               (!decoder_ || compress_stream_decoder_reset(decoder_));
    }

    bool seek(uint64_t position) {
        const auto offset = static_cast<uint32_t>(position);
        return decoder_ ? compress_stream_decoder_seek(decoder_, offset)
                        : archive_.stream.seek(offset);
    }

    /// All of `out`, or false.
    bool read(std::span<uint8_t> out) {
        if (!decoder_) return archive_.stream.read(out) == out.size();
        return compress_stream_decoder_read(decoder_, out.data(), out.size()) ==
               static_cast<int32_t>(out.size());
    }

    bool extract(const TarHeader& header) {
        const char* const name = header.name.c_str();
        const bool is_folder = header.type == TarEntryTypeFolder;
        if (archive_.unpack_cb && !archive_.unpack_cb(name, is_folder)) {
            VESK_LOG_W(kTarTag, "filter: skipping entry \"%s\"", name);
            return true;
        }
        if (is_folder) return header.name == "/" || extract_folder(header.name);
        if (header.type == TarEntryTypeFile) return extract_file(header.name, header.size);
        VESK_LOG_W(kTarTag, "not extracting unsupported type \"%s\"", name);
        return true;
    }

    std::optional<std::string> target_path(const std::string& name) const {
        if (path_has_parent_component(name)) {
            VESK_LOG_E(kTarTag, "Entry leaves the destination: '%s'", name.c_str());
            return std::nullopt;
        }
        // FAT knows no "." component.
        return std::string{path_cleanup(path_concat(destination_, path_normalize(name, false)))};
    }

    bool extract_folder(const std::string& name) {
        const std::optional<std::string> path = target_path(name);
        return path && storage_simply_mkpath(archive_.storage, path->c_str());
    }

    bool extract_file(std::string name, uint32_t size) {
        VESK_LOG_D(kTarTag, "Extracting %" PRIu32 " bytes to '%s'", size, name.c_str());
        if (converter_) converter_(&name);
        const std::optional<std::string> path = target_path(name);
        if (!path || archive_.is_own_file(*path)) return false;
        ScopedFile file = create(*path);
        if (!file) return false;

        for (size_t remaining = size; remaining > 0;) {
            const std::span<uint8_t> part{block_.data(), std::min(remaining, block_.size())};
            if (!read(part) || !file.write(part)) return false;
            remaining -= part.size();
        }
        return file.close();
    }

    ScopedFile create(const std::string& path) const {
        const std::string parent = path_extract_dirname(path);
        for (int retries = kTarOpenAttempts - 1; retries >= 0; --retries) {
            if (!storage_simply_mkpath(archive_.storage, parent.c_str())) {
                VESK_LOG_W(kTarTag, "Failed to create parent path '%s', retries: %d",
                           parent.c_str(), retries);
                continue;
            }
            ScopedFile file{archive_.storage, path.c_str(), FSAM_WRITE, FSOM_CREATE_ALWAYS};
            if (file) return file;
            VESK_LOG_W(kTarTag, "Failed to open '%s', retries: %d", path.c_str(), retries);
            vesk_delay_ms(kTarRetryDelayMs);
        }
        return {};
    }

    TarArchive& archive_;
    CompressStreamDecoder* decoder_;
    const char* destination_;
    const TarArchiveNameConverter& converter_;
    std::vector<uint8_t> block_ = std::vector<uint8_t>(kTarCopyBlockSize);
};

} // namespace

bool tar_archive_unpack_to(TarArchive* archive, const char* destination,
                           const TarArchiveNameConverter& converter) {
    vesk_check(archive && destination);
    VESK_LOG_I(kTarTag, "Restoring '%s'", destination);
    return Unpacker{*archive, destination, converter}.run();
}
