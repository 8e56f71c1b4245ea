/// FatFs on the host, with a card image file as its disk. There can be one at a time.
#pragma once

#include <ff.h>

#include <filesystem>
#include <string>
#include <string_view>

/// Throws std::runtime_error unless `result` is FR_OK.
void check(FRESULT result, std::string_view what);

// These take drive paths, such as "1:/a/b", and throw likewise.

std::string read_card_file(const std::string& path);
/// Creates the folders above the file.
void write_card_file(const std::string& path, std::string_view content);
/// Also removes the folders above it that become empty. The file may be gone already.
void remove_card_file(const std::string& path);

class ImageDisk {
public:
    /// The volumes "0:" and "1:" are mounted at their first use. Throws std::system_error.
    explicit ImageDisk(const std::filesystem::path& image);
    ~ImageDisk();
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

private:
    FATFS volumes_[FF_VOLUMES]{};
};
