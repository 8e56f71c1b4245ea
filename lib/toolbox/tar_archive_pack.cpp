#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive_i.h"

#include <vector>

namespace {

constexpr TarRecord kZeros{};

bool write_header(TarArchive* archive, const TarHeader& header) {
    vesk_check(archive);
    const std::optional<TarRecord> record = tar_record_encode(header);
    if (!record || archive->entry_remaining > 0) return false;
    archive->entry_size = archive->entry_remaining = header.size;
    return archive->stream.write(*record);
}

ScopedFile open_source(Storage* storage, const char* path) {
    for (int retries = kTarOpenAttempts - 1; retries >= 0; --retries) {
        if (ScopedFile file{storage, path}) return file;
        VESK_LOG_W(kTarTag, "Failed to open '%s', reties: %d", path, retries);
        vesk_delay_ms(kTarRetryDelayMs);
    }
    return {};
}

bool add_element(TarArchive* archive, const DirEntry& entry, const std::string& path,
                 const std::string& name) {
    if (entry.is_dir()) {
        return tar_archive_dir_add_element(archive, name.c_str()) &&
               tar_archive_add_dir(archive, path.c_str(), name.c_str());
    }
    return archive->is_own_file(path) ||
           tar_archive_add_file(archive, path.c_str(), name.c_str(),
                                static_cast<uint32_t>(entry.info.size));
}

} // namespace

bool tar_archive_add_file(TarArchive* archive, const char* fs_file_path, const char* archive_fname,
                          uint32_t file_size) {
    vesk_check(archive && fs_file_path);
    ScopedFile source = open_source(archive->storage, fs_file_path);
    if (!source || !tar_archive_file_add_header(archive, archive_fname, file_size)) return false;

    std::vector<uint8_t> block(kTarCopyBlockSize);
    while (const auto count = static_cast<uint32_t>(source.read(block))) {
        if (!tar_archive_file_add_data_block(archive, block.data(), count)) return false;
    }
    return tar_archive_file_finalize(archive);
}

bool tar_archive_add_dir(TarArchive* archive, const char* fs_full_path, const char* path_prefix) {
    vesk_check(archive && fs_full_path && path_prefix);
    VESK_LOG_I(kTarTag, "Backing up '%s', '%s'", fs_full_path, path_prefix);
    const std::string folder{path_cleanup(fs_full_path)};
    const std::string prefix = *path_prefix ? std::string{path_cleanup(path_prefix)} + '/' : "";

    ScopedDir dir{archive->storage, folder.c_str()};
    while (const std::optional<DirEntry> entry = dir.next()) {
        if (!add_element(archive, *entry, folder + '/' + entry->name, prefix + entry->name)) {
            return false;
        }
    }
    return dir.error() == FSE_OK;
}

bool tar_archive_dir_add_element(TarArchive* archive, const char* name) {
    return write_header(archive, {name, TarEntryTypeFolder, 0});
}

bool tar_archive_file_add_header(TarArchive* archive, const char* name, uint32_t size) {
    return write_header(archive, {name, TarEntryTypeFile, size});
}

bool tar_archive_file_add_data_block(TarArchive* archive, const uint8_t* data, uint32_t size) {
    vesk_check(archive);
    if (size > archive->entry_remaining || !archive->stream.write(data, size)) return false;
    archive->entry_remaining -= size;
    return true;
}

bool tar_archive_file_finalize(TarArchive* archive) {
    vesk_check(archive);
    return archive->entry_remaining == 0 &&
           archive->stream.write(kZeros.data(), tar_padding(std::exchange(archive->entry_size, 0)));
}

bool tar_archive_finalize(TarArchive* archive) {
    vesk_check(archive);
    return archive->entry_remaining == 0 && archive->stream.write(kZeros) &&
           archive->stream.write(kZeros) && archive->stream.close();
}
