/// FatFs on the host, with a card image file as its disk. There can be one at a time.
#pragma once

#include <ff.h>

#include <filesystem>
#include <string_view>

/// Throws std::runtime_error unless `result` is FR_OK.
void check(FRESULT result, std::string_view what);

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
