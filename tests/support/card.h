/// A working card for firmware unit tests.
#pragma once

#include <algorithm>

#include "applications/services/storage/storage_service.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

namespace test {

/// Starts the storage service, which needs no other, on the factory card with all its assets.
inline Storage* start_storage() {
    if (!vesk_record_exists(RECORD_STORAGE)) {
        vesk::start_detached("StorageSrv", 8192, [] { storage_serve(storage_app_alloc()); });
    }
    return vesk::Record<Storage>{RECORD_STORAGE}.get();
}

/// Takes all of `volume` but `free_clusters`, of 32 KiB each, with the file "ballast" in its root.
inline void fill_card(Storage* storage, unsigned free_clusters = 0,
                      const std::string& volume = "/ext") {
    ScopedFile ballast{storage, (volume + "/ballast").c_str(), FSAM_WRITE, FSOM_CREATE_NEW};
    uint64_t left = 0;
    bool read_only = false;
    storage_common_fs_info(storage, volume.c_str(), nullptr, &left, &read_only);
    // Seeking beyond the end allocates without writing.
    for (left -= free_clusters * 32768ULL; left > 0;) {
        const auto step = static_cast<uint32_t>(std::min<uint64_t>(left, 1U << 30));
        vesk_check(storage_file_seek(ballast.get(), step, false));
        left -= step;
    }
}

} // namespace test
