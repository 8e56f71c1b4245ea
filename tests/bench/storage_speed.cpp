/// The host speed of 64 KiB transfers through the storage service, the card driver and the models,
/// against that of FatFs alone on the same image file.
#include <fcntl.h>
#include <unistd.h>

#include "sim/core/state_folder.h"
#include "targets/q17/fatfs/fatfs.h"
#include "tests/bench/stopwatch.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

namespace {

constexpr UINT kPieceSize = 64 * 1024;
constexpr int kPieces = 256;
constexpr int kRounds = 15;

/// While this is open, FatFs bypasses the card.
int bare_image = -1;

/// The best rate of several rounds, in MiB a second.
class Rate {
public:
    // `move_piece` returns whether it moved the full `kPieceSize`. A false one fails the test and
    // ends the round's loop early.
    template <class Step>
    void measure(Step move_piece) {
        const double seconds = bench::seconds([&] {
            for (int piece = 0; piece < kPieces; ++piece) ASSERT_TRUE(move_piece());
        });
        // A round moves 256 * 64 KiB = 16 MiB, so half a second gives 32 MiB a second. The maximum
        // is kept because other work on the host can only slow a round down.
        best_ = std::max(best_, kPieces * (kPieceSize / 1048576.0) / seconds);
    }

    double best() const { return best_; }

private:
    double best_ = 0;
};

struct Rates {
    Rate write;
    Rate read;
};

void measure_service(Storage* storage, std::span<uint8_t> buffer, Rates& rates) {
    ScopedFile file{storage, "/ext/bench", FSAM_READ_WRITE, FSOM_CREATE_ALWAYS};
    rates.write.measure([&] { return file.write(buffer); });
    // Back to the start, so that the read covers the data that the write has just left.
    file.seek(0);
    rates.read.measure([&] { return file.read(buffer) == kPieceSize; });
}

void measure_bare(std::span<uint8_t> buffer, Rates& rates) {
    {
        // Held only for the host's own calls. The FatFs calls below run as firmware code, as those
        // through the service do.
        const sim::Access host_code;
        // From here on the wrapped disk functions below go to this descriptor. It must be set
        // before `f_open`, whose look-up already reads sectors.
        bare_image = open(sim::state_path("card.img").c_str(), O_RDWR);
    }
    FIL file;
    UINT moved = 0;
    // FatFs also returns `FR_OK` for a short transfer, such as a write to a full disk, so the
    // count has to match too.
    const auto whole = [&](FRESULT result) { return result == FR_OK && moved == kPieceSize; };
    ASSERT_EQ(f_open(&file, "1:/bench", FA_READ | FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    rates.write.measure([&] { return whole(f_write(&file, buffer.data(), kPieceSize, &moved)); });
    f_rewind(&file);
    rates.read.measure([&] { return whole(f_read(&file, buffer.data(), kPieceSize, &moved)); });
    f_close(&file);
    // Comes after `f_close`, which may still write to the image. The variable is reset before the
    // descriptor closes, so no disk call can use a closed one.
    close(std::exchange(bare_image, -1));
}

FIRMWARE_TEST(Bench, Storage) {
    Storage* const storage = test::start_storage();
    std::vector<uint8_t> buffer(kPieceSize, 0x5A);
    Rates service;
    Rates bare;
    // Both ways take turns in every round, so a slow spell of the host does not fall on one of
    // them alone.
    for (int round = 0; round < kRounds; ++round) {
        measure_service(storage, buffer, service);
        measure_bare(buffer, bare);
    }
    bench::report("service_write", service.write.best());
    bench::report("service_read", service.read.best());
    bench::report("bare_write", bare.write.best());
    bench::report("bare_read", bare.read.best());
}

} // namespace

extern "C" {

// Names of the linker's `--wrap` option: calls to `disk_read` reach `__wrap_disk_read`, and
// `__real_disk_read` is the card driver's own function.
decltype(disk_read) __real_disk_read;
decltype(disk_write) __real_disk_write;

DRESULT __wrap_disk_read(BYTE drive, BYTE* buffer, LBA_t sector, UINT count) {
    if (bare_image < 0) return __real_disk_read(drive, buffer, sector, count);
    // Sectors are 512 bytes, so sector 3 starts at byte 1536. The sector is widened before it is
    // multiplied, or a large one could overflow.
    return pread(bare_image, buffer, count * 512, off_t{sector} * 512) > 0 ? RES_OK : RES_ERROR;
}

DRESULT __wrap_disk_write(BYTE drive, const BYTE* buffer, LBA_t sector, UINT count) {
    if (bare_image < 0) return __real_disk_write(drive, buffer, sector, count);
    return pwrite(bare_image, buffer, count * 512, off_t{sector} * 512) > 0 ? RES_OK : RES_ERROR;
}
}
