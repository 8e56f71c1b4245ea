#pragma once
/// Reads plain, gzip and heatshrink tar archives and writes plain ones. An archive belongs to one
/// thread, and every call blocks on the storage service.

#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

#include <cstdint>
#include <functional>
#include <string>

struct TarArchive;

enum TarOpenMode : char {
    TarOpenModeRead = 'r',
    TarOpenModeWrite = 'w',
    TarOpenModeReadHeatshrink = 'h',
    TarOpenModeReadGzip = 'g',
    TarOpenModeReadAuto = 'a', ///< Whatever is not recognised is read as a plain archive.
};

/// False skips the entry.
using tar_unpack_file_cb = std::function<bool(const char* name, bool is_directory)>;
/// Rewrites the name of a file (not of a folder) before it is extracted.
using TarArchiveNameConverter = std::function<void(std::string* name)>;

TarArchive* tar_archive_alloc(Storage* storage);
void tar_archive_free(TarArchive* archive);
using TarArchivePtr = vesk::Owned<TarArchive, tar_archive_free>;

bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode);

void tar_archive_set_file_callback(TarArchive* archive, tar_unpack_file_cb callback);

/// Extracts all files and folders below `destination`; links and other entries are skipped. Damage,
/// or a name with a ".." component, ends it with false and leaves what was extracted until then.
bool tar_archive_unpack_to(TarArchive* archive, const char* destination,
                           const TarArchiveNameConverter& converter = nullptr);

/// Entry names have at most 100 characters. `file_size` must be the size of the file.
bool tar_archive_add_file(TarArchive* archive, const char* fs_file_path, const char* archive_fname,
                          uint32_t file_size);
/// Adds everything below a folder, except the archive itself. A prefix of "" is the top level.
bool tar_archive_add_dir(TarArchive* archive, const char* fs_full_path, const char* path_prefix);

bool tar_archive_dir_add_element(TarArchive* archive, const char* name);
/// A file from memory: its header, data blocks of exactly `size` bytes in all, then the padding.
bool tar_archive_file_add_header(TarArchive* archive, const char* name, uint32_t size);
bool tar_archive_file_add_data_block(TarArchive* archive, const uint8_t* data, uint32_t size);
bool tar_archive_file_finalize(TarArchive* archive);

/// Ends a written archive and closes its file.
bool tar_archive_finalize(TarArchive* archive);
