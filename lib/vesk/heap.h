/// A first-fit allocator over one region, with an address-ordered free list in which neighbours
/// are always merged. It takes no lock and never crashes; `memmgr` does both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vesk {

class Heap {
public:
    static constexpr uint32_t kHeaderSize = 8;

    void init(std::span<std::byte> region);
    bool initialized() const { return base_ != nullptr; }

    /// Zero-filled; null if no free block is large enough.
    void* allocate(size_t size);

    /// Wipes the block. `pointer` must be allocated.
    void release(void* pointer);

    bool is_allocated(const void* pointer) const;

    /// Includes the header.
    uint32_t block_size(const void* pointer) const;

    size_t free_bytes() const { return free_bytes_; }
    size_t minimum_free_bytes() const { return minimum_free_bytes_; }

    void for_each_free_block(const std::function<void(const void*, uint32_t size)>& visit) const;

private:
    /// Blocks are named by their offset, which keeps the header at 8 bytes on any processor.
    struct Header {
        /// The next free block; 0 while this one is allocated.
        uint32_t next_free;
        /// Of the whole block. The top bit is set while it is allocated.
        uint32_t size;
    };

    Header load(uint32_t block) const;
    void store(uint32_t block, Header header);
    void link(uint32_t previous, uint32_t block);
    uint32_t block_of(const void* pointer) const;

    std::byte* base_ = nullptr;
    uint32_t first_free_ = 0;
    /// A marker of size 0 that ends the free list.
    uint32_t end_ = 0;
    size_t free_bytes_ = 0;
    size_t minimum_free_bytes_ = 0;
};

} // namespace vesk
