/// The memory map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::memory {

constexpr uint32_t kFlashBase = 0x08000000;
constexpr uint32_t kSystemBootLoaderBase = 0x0BF90000;
constexpr uint32_t kSramBase = 0x20000000;
constexpr uint32_t kBackupSramBase = 0x40036400;
constexpr size_t kBackupSramSize = 2048;

/// The RAM between `__heap_start__` and `__heap_end__`.
std::span<std::byte> heap_region();

/// Moves an image from the heap to `kSramBase`, over the running firmware's own data. All that may
/// follow is the jump into it.
void move_to_sram_base(std::span<const std::byte> image);

/// Battery-backed RAM, which keeps its content across resets.
std::span<std::byte, kBackupSramSize> backup_sram();

/// The power controller's two switches for the backup domain, with their read-back.
void allow_backup_writes();
bool backup_writes_allowed();
void retain_backup_sram();
bool backup_sram_retained();

/// The 32-bit bus address of an object.
uint32_t address_of(const void* pointer);

/// Tell a memory checker, if there is one, which parts of the heap may be touched.
void mark_accessible(const void* start, size_t size);
void mark_inaccessible(const void* start, size_t size);

} // namespace platform::memory
