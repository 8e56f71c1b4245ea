/*
 * Lets FatFs work on a card image: the disk functions turn its sector requests into reads and
 * writes at byte offsets of one open file, and the card file helpers turn its result codes into
 * exceptions. FatFs passes its disk functions no more than a drive number, so the descriptor is
 * shared through a global. An ImageDisk must therefore exist before a helper is called and live
 * until the last one returns.
 */
#include "tools/card_image/image_disk.h"

#include <algorithm>
#include <diskio.h>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// An off_t, so that where that has 64 bits, 32-bit sector numbers are widened before they are
// multiplied: sector 8388608 lies at byte 4294967296.
constexpr off_t kSectorSize = FF_MAX_SS;
/// What the firmware's disk glue reports, so that both lay a volume out alike.
constexpr DWORD kEraseBlockSectors = 512;

int image_file = -1;

/// The folders above a drive path, outermost first, without the root.
std::vector<std::string> parents_of(const std::string& path) {
    std::vector<std::string> parents;
    // The search starts behind the "1:/", which keeps the root out: "1:/a/b/c" gives "1:/a" and
    // "1:/a/b".
    for (size_t end = path.find('/', 3); end != path.npos; end = path.find('/', end + 1)) {
        parents.push_back(path.substr(0, end));
    }
    return parents;
}

} // namespace

void check(FRESULT result, std::string_view what) {
    if (result != FR_OK) {
        throw std::runtime_error{std::string{what} + ": FatFs error " + std::to_string(result)};
    }
}

std::string read_card_file(const std::string& path) {
    FIL file;
    UINT count = 0;
    check(f_open(&file, path.c_str(), FA_READ), path);
    std::string content(f_size(&file), '\0');
    check(f_read(&file, content.data(), static_cast<UINT>(content.size()), &count), path);
    check(f_close(&file), path);
    content.resize(count);
    return content;
}

void write_card_file(const std::string& path, std::string_view content) {
    for (const auto& parent : parents_of(path)) {
        const FRESULT result = f_mkdir(parent.c_str());
        check(result == FR_EXIST ? FR_OK : result, parent);
    }
    FIL file;
    UINT written = 0;
    check(f_open(&file, path.c_str(), FA_WRITE | FA_CREATE_ALWAYS), path);
    check(f_write(&file, content.data(), static_cast<UINT>(content.size()), &written), path);
    check(f_close(&file), path);
    // f_write reports a full volume as FR_OK with a short count, so check() alone would miss it.
    if (written != content.size()) throw std::runtime_error{path + ": the volume is full"};
}

void remove_card_file(const std::string& path) {
    f_unlink(path.c_str());
    for (auto parents = parents_of(path); !parents.empty(); parents.pop_back()) {
        // Innermost first, since f_unlink refuses a folder that still has entries. That refusal is
        // ignored and keeps shared folders.
        f_unlink(parents.back().c_str());
    }
}

ImageDisk::ImageDisk(const std::filesystem::path& image) {
    image_file = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (image_file < 0) throw std::system_error{errno, std::generic_category(), image.string()};
    // Option 0 puts off reading the volume, so an image that has no partitions yet can be opened
    // and then formatted.
    f_mount(&volumes_[0], "0:", 0);
    f_mount(&volumes_[1], "1:", 0);
}

ImageDisk::~ImageDisk() {
    f_unmount("0:");
    f_unmount("1:");
    close(image_file);
}

// Pairs of drive and partition: "0:" is the first partition of drive 0 and "1:" the second.
PARTITION VolToPart[FF_VOLUMES] = {{0, 1}, {0, 2}};

DSTATUS disk_initialize(BYTE) {
    return 0;
}

DSTATUS disk_status(BYTE) {
    return 0;
}

DRESULT disk_read(BYTE, BYTE* buffer, LBA_t sector, UINT count) {
    const off_t size = count * kSectorSize;
    const auto done = pread(image_file, buffer, static_cast<size_t>(size), sector * kSectorSize);
    return done == size ? RES_OK : RES_ERROR;
}

DRESULT disk_write(BYTE, const BYTE* buffer, LBA_t sector, UINT count) {
    const off_t size = count * kSectorSize;
    const off_t offset = sector * kSectorSize;
    // Empty tables and folders stay holes, which cost nothing when the image is copied.
    if (std::all_of(buffer, buffer + size, [](BYTE byte) { return byte == 0; }) &&
        fallocate(image_file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, size) == 0) {
        return RES_OK;
    }
    // Zeros arrive here too if the host's file system cannot punch holes.
    const auto done = pwrite(image_file, buffer, static_cast<size_t>(size), offset);
    return done == size ? RES_OK : RES_ERROR;
}

DRESULT disk_ioctl(BYTE, BYTE command, void* result) {
    switch (command) {
    // Nothing is buffered here: each write has already reached the host's kernel.
    case CTRL_SYNC: return RES_OK;
    case GET_SECTOR_COUNT:
        *static_cast<LBA_t*>(result) =
            static_cast<LBA_t>(lseek(image_file, 0, SEEK_END) / kSectorSize);
        return RES_OK;
    case GET_BLOCK_SIZE: *static_cast<DWORD*>(result) = kEraseBlockSectors; return RES_OK;
    default: return RES_PARERR;
    }
}
