/// The heap's RAM and the backup SRAM, and where host objects appear in the device's memory map.
#include "platform/memory.h"

#include <dlfcn.h>
#include <sanitizer/asan_interface.h>

#include "sim/core/internal.h"
#include "sim/core/part.h"
#include "sim/core/state_folder.h"

namespace sim {
namespace {

namespace memory = platform::memory;

constexpr size_t kHeapSize = 2'251'264;
/// The heap lies at the top of the 2.5 MiB of SRAM.
constexpr uint32_t kHeapAddress = memory::kSramBase + 0x270000 - kHeapSize;
/// Host code is several times the size of the device's, so its addresses are folded into this.
constexpr uint32_t kImageWindow = 0x100000;

alignas(16) std::byte heap[kHeapSize];

struct BackupSram : Part {
    void on_reset(Reset) override { writes_allowed = false; }

    PersistentMemory memory{"backup_sram.bin", memory::kBackupSramSize};
    bool writes_allowed = false;
    bool retained = false;
};

} // namespace

void add_backup_sram() {
    add<BackupSram>();
}

void reset_memory() {
    memory::mark_accessible(heap, kHeapSize);
}

} // namespace sim

namespace platform::memory {

std::span<std::byte> heap_region() {
    return sim::heap;
}

std::span<std::byte, kBackupSramSize> backup_sram() {
    return sim::get<sim::BackupSram>().memory.bytes().first<kBackupSramSize>();
}

void allow_backup_writes() {
    const sim::Access access;
    sim::get<sim::BackupSram>().writes_allowed = true;
}

bool backup_writes_allowed() {
    const sim::Poll poll;
    return sim::get<sim::BackupSram>().writes_allowed;
}

void retain_backup_sram() {
    const sim::Access access;
    auto& sram = sim::get<sim::BackupSram>();
    sram.retained = sram.writes_allowed;
}

bool backup_sram_retained() {
    const sim::Poll poll;
    return sim::get<sim::BackupSram>().retained;
}

uint32_t address_of(const void* pointer) {
    const auto offset_from = [pointer](const void* base) {
        return reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(base);
    };
    if (offset_from(sim::heap) < sim::kHeapSize) {
        return sim::kHeapAddress + static_cast<uint32_t>(offset_from(sim::heap));
    }

    Dl_info image;
    if (dladdr(pointer, &image)) {
        return kFlashBase + static_cast<uint32_t>(offset_from(image.dli_fbase) % sim::kImageWindow);
    }
    return kSramBase; // A thread's stack.
}

void mark_accessible([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(start, size);
}

void mark_inaccessible([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
    ASAN_POISON_MEMORY_REGION(start, size);
}

} // namespace platform::memory
