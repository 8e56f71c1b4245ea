#include "lib/vesk/heap.h"

#include <cstring>

#include "platform/memory.h"

namespace vesk {
namespace {

constexpr uint32_t kAlignment = 8;
constexpr uint32_t kAllocatedBit = 0x80000000;
/// A remainder of this size or less is not worth a block of its own.
constexpr uint32_t kMaxSlack = 16;
/// Stands for the list head where a block's predecessor is meant.
constexpr uint32_t kHead = UINT32_MAX;

constexpr size_t round_up(size_t size) {
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

// To a memory checker the headers are out of bounds, so that it sees every overrun.
[[gnu::no_sanitize_address]] Heap::Header Heap::load(uint32_t block) const {
    const auto* const header = reinterpret_cast<const Header*>(base_ + block);
    return {header->next_free, header->size};
}

[[gnu::no_sanitize_address]] void Heap::store(uint32_t block, Header header) {
    auto* const place = reinterpret_cast<Header*>(base_ + block);
    place->next_free = header.next_free;
    place->size = header.size;
}

void Heap::link(uint32_t previous, uint32_t block) {
    if (previous == kHead) {
        first_free_ = block;
    } else {
        store(previous, {block, load(previous).size});
    }
}

uint32_t Heap::block_of(const void* pointer) const {
    return static_cast<uint32_t>(static_cast<const std::byte*>(pointer) - base_) - kHeaderSize;
}

void Heap::init(std::span<std::byte> region) {
    const auto address = reinterpret_cast<uintptr_t>(region.data());
    region = region.subspan(round_up(address) - address);
    platform::memory::mark_inaccessible(region.data(), region.size());

    base_ = region.data();
    end_ = static_cast<uint32_t>(region.size() - kHeaderSize) / kAlignment * kAlignment;
    store(end_, {0, 0});
    store(first_free_, {end_, end_});
    minimum_free_bytes_ = free_bytes_ = end_;
}

void* Heap::allocate(size_t size) {
    if (size >= free_bytes_) return nullptr;
    auto wanted = static_cast<uint32_t>(round_up(size) + kHeaderSize);

    uint32_t previous = kHead;
    uint32_t block = first_free_;
    Header header = load(block);
    while (header.size < wanted) {
        if (block == end_) return nullptr;
        previous = block;
        block = header.next_free;
        header = load(block);
    }

    if (header.size - wanted > kMaxSlack) {
        store(block + wanted, {header.next_free, header.size - wanted});
        link(previous, block + wanted);
    } else {
        wanted = header.size;
        link(previous, header.next_free);
    }
    store(block, {0, wanted | kAllocatedBit});
    free_bytes_ -= wanted;
    minimum_free_bytes_ = std::min(minimum_free_bytes_, free_bytes_);

    std::byte* const payload = base_ + block + kHeaderSize;
    platform::memory::mark_accessible(payload, wanted - kHeaderSize);
    std::memset(payload, 0, wanted - kHeaderSize);
    platform::memory::mark_inaccessible(payload + size, wanted - kHeaderSize - size);
    return payload;
}

void Heap::release(void* pointer) {
    const uint32_t block = block_of(pointer);
    uint32_t size = block_size(pointer);
    platform::memory::mark_accessible(pointer, size - kHeaderSize);
    std::memset(pointer, 0, size - kHeaderSize);
    platform::memory::mark_inaccessible(pointer, size - kHeaderSize);
    free_bytes_ += size;

    uint32_t previous = kHead;
    uint32_t next = first_free_;
    while (next < block) {
        previous = next;
        next = load(next).next_free;
    }

    if (block + size == next && next != end_) {
        const Header following = load(next);
        size += following.size;
        next = following.next_free;
    }
    // Written even if the block merges into its predecessor, so that a second free is noticed.
    store(block, {next, size});
    if (previous != kHead && previous + load(previous).size == block) {
        store(previous, {next, load(previous).size + size});
    } else {
        link(previous, block);
    }
}

bool Heap::is_allocated(const void* pointer) const {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(base_);
    if (offset < kHeaderSize || offset >= end_ || offset % kAlignment != 0) return false;

    const uint32_t block = block_of(pointer);
    const Header header = load(block);
    const uint32_t size = header.size & ~kAllocatedBit;
    return (header.size & kAllocatedBit) && header.next_free == 0 && size > kHeaderSize &&
           size <= end_ - block;
}

uint32_t Heap::block_size(const void* pointer) const {
    return load(block_of(pointer)).size & ~kAllocatedBit;
}

void Heap::for_each_free_block(const std::function<void(const void*, uint32_t)>& visit) const {
    for (uint32_t block = first_free_; block != end_; block = load(block).next_free) {
        visit(base_ + block, load(block).size);
    }
}

} // namespace vesk
