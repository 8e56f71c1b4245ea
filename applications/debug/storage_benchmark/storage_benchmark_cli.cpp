/*
 * Checks the SD card, counts its entries and then, for each block count, writes a test file and
 * reads it back against the clock. test_size() passes one buffer to time_transfers() twice, with
 * kWrite and then kRead; a Direction holds the open mode, the transfer call and the words for the
 * messages, so both ways share one timing loop. A failed transfer prints an error, and the run
 * goes on.
 */
#include "applications/debug/storage_benchmark/storage_benchmark_cli.h"

#include "lib/storage/dir_walk.h"
#include "lib/storage/scoped_file.h"
#include "vesk_hal/cortex.h"

#include <cstdio>
#include <numeric>

namespace {

constexpr char kVolume[] = "/ext";
constexpr char kTestFile[] = "/ext/benchmark.bin";
constexpr size_t kBlockSize = 512;
constexpr size_t kBlockCounts[] = {1, 2, 5, 10, 50, 64, 128, 256};
// Transfers follow one another in one open file, so at 256 blocks the file grows to 10 * 131072 =
// 1310720 bytes.
constexpr int kTransfers = 10;

using Buffer = std::vector<uint8_t>;

struct Direction {
    const char* title;
    const char* verb;
    const char* past;
    FS_AccessMode access;
    FS_OpenMode mode;
    size_t (*transfer)(File* file, Buffer& buffer);
};

constexpr Direction kWrite{
    "Write", "write", "wrote", FSAM_WRITE, FSOM_CREATE_ALWAYS, [](File* file, Buffer& buffer) {
        return storage_file_write(file, buffer.data(), buffer.size());
    }};
constexpr Direction kRead{
    "Read", "read", "read", FSAM_READ, FSOM_OPEN_EXISTING, [](File* file, Buffer& buffer) {
        return storage_file_read(file, buffer.data(), buffer.size());
    }};

void print_error(const std::string& text) {
    printf("\033[31m%s\r\n\033[0m", text.c_str());
}

void count_entries(Storage* storage) {
    printf("Listing /ext directory\r\n");
    uint32_t files = 0;
    uint32_t directories = 0;
    const DirWalkPtr walk{dir_walk_alloc(storage)};
    // Starts as an error so that a failed open, which skips the loop, is reported below. The
    // totals are printed in either case, with what was counted until then.
    DirWalkResult result = DirWalkError;
    if (dir_walk_open(walk.get(), kVolume)) {
        FileInfo info;
        while ((result = dir_walk_read(walk.get(), nullptr, &info)) == DirWalkOK) {
            ++(file_info_is_dir(&info) ? directories : files);
        }
    }
    if (result == DirWalkError) {
        print_error(vesk::format("Storage error: %s",
                                 storage_error_get_desc(dir_walk_get_error(walk.get()))));
    }
    printf("Total files: %" PRIu32 "\r\n", files);
    printf("Total directories: %" PRIu32 "\r\n", directories);
}

void print_speed(const Direction& direction, size_t size, uint32_t cycles) {
    // The time of one transfer, averaged over all ten. If 512-byte transfers take 20000 us
    // together, that is 0.002 s each, or 250 KiB/s.
    const float seconds =
        static_cast<float>(cycles / vesk_hal_cpu_get_cycles_per_us()) / 1e6f / kTransfers;
    const float kib_per_second = static_cast<float>(size) / seconds / 1024;
    printf("%s %zu bytes took %0.3f ms, speed %0.2f KiB/s (%0.2f MiB/s)\r\n", direction.title, size,
           double{seconds * 1000}, double{kib_per_second}, double{kib_per_second / 1024});
}

/// False when it has printed an error in place of the speed.
bool time_transfers(Storage* storage, const Direction& direction, Buffer& buffer) {
    const ScopedFile file{storage, kTestFile, direction.access, direction.mode};
    if (!file) {
        print_error("Failed to open file");
        return false;
    }
    // The clock starts after the file is open and is read before it closes, so neither is timed.
    // The subtraction is unsigned and stays right if the counter wraps once in between.
    const uint32_t start = vesk_hal_cpu_get_cycle_count();
    for (int count = 0; count < kTransfers; ++count) {
        if (const size_t moved = direction.transfer(file.get(), buffer); moved != buffer.size()) {
            print_error(vesk::format("Tried to %s %zu bytes, %s %zu", direction.verb, buffer.size(),
                                     direction.past, moved));
            print_error(vesk::format("Failed to %s %zu blocks", direction.verb,
                                     buffer.size() / kBlockSize));
            return false;
        }
    }
    print_speed(direction, buffer.size(), vesk_hal_cpu_get_cycle_count() - start);
    return true;
}

// Each write repeats the same buffer, so the contents of the last read must match the pattern too;
// earlier reads have been overwritten by then. It stops at the first mismatch, to print one line
// and not thousands.
void check_pattern(const Buffer& buffer) {
    for (size_t address = 0; address < buffer.size(); ++address) {
        // The cast repeats the wrap of the byte that std::iota counted with: address 300 holds 44.
        if (const auto expected = static_cast<uint8_t>(address); buffer[address] != expected) {
            print_error(vesk::format("Data mismatch at address %zu: %u != %u", address,
                                     buffer[address], expected));
            return;
        }
    }
}

void test_size(Storage* storage, size_t size) {
    Buffer buffer(size);
    std::iota(buffer.begin(), buffer.end(), uint8_t{0});
    time_transfers(storage, kWrite, buffer);

    // Wipes the pattern, so that a read which reports success without filling the buffer cannot
    // pass the check on the old contents.
    buffer.assign(size, 0);
    if (time_transfers(storage, kRead, buffer)) check_pattern(buffer);
}

} // namespace

void storage_benchmark(PipeSide*, std::string*, void*) {
    const vesk::Record<Storage> storage{"storage"};
    if (storage_sd_status(storage.get(), kVolume) != FSE_OK) {
        print_error("SD card is dead");
        return;
    }
    printf("SD card is alive\r\n");
    count_entries(storage.get());
    for (const size_t blocks : kBlockCounts) test_size(storage.get(), blocks * kBlockSize);
}
