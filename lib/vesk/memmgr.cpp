#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "lib/vesk/board.h"
#include "lib/vesk/heap.h"
#include "lib/vesk/internal.h"
#include "platform/memory.h"

namespace {

/// From a block's address to its size.
using MemmgrHeapAllocDict = std::map<const void*, uint32_t>;
using ThreadDict = std::map<VeskThreadId, MemmgrHeapAllocDict>;

// No constructor may run for these: other constructors allocate.
constinit vesk::Heap heap;
ThreadDict* memmgr_heap_thread_dict = nullptr;
unsigned memmgr_heap_thread_trace_depth = 0;

/// The heap, for as long as the scheduler is held.
class HeapAccess {
public:
    HeapAccess() {
        if (heap.initialized()) return;
        heap.init(vesk::board::heap_region());
    }

    vesk::Heap* operator->() const { return &heap; }

private:
    kernel::SchedulerLock lock_;
};

/// The trace, whose own allocations are not traced.
class TraceAccess {
public:
    TraceAccess() {
        ++memmgr_heap_thread_trace_depth;
        if (!memmgr_heap_thread_dict) memmgr_heap_thread_dict = new ThreadDict;
    }
    ~TraceAccess() { --memmgr_heap_thread_trace_depth; }

    ThreadDict* operator->() const { return memmgr_heap_thread_dict; }

private:
    kernel::SchedulerLock lock_;
};

bool tracing() {
    return memmgr_heap_thread_dict && memmgr_heap_thread_trace_depth == 0;
}

void trace_allocation(const void* pointer) {
    const TraceAccess threads;
    const auto thread = threads->find(kernel::current());
    if (thread != threads->end()) thread->second[pointer] = heap.block_size(pointer);
}

/// Whichever thread frees a block, it must not count when its address is handed out again.
void trace_release(const void* pointer) {
    const TraceAccess threads;
    for (auto& [thread, blocks] : *memmgr_heap_thread_dict) blocks.erase(pointer);
}

} // namespace

void* memmgr_heap_alloc(size_t size) {
    vesk_check(!vesk::in_interrupt(), "memmgt in ISR");
    vesk_check(size > 0, "malloc(0)");
    const HeapAccess access;
    void* const pointer = access->allocate(size);
    vesk_check(pointer, "out of memory");
    if (tracing()) trace_allocation(pointer);
    return pointer;
}

void* memmgr_heap_calloc(size_t count, size_t size) {
    size_t total = 0;
    vesk_check(!__builtin_mul_overflow(count, size, &total), "out of memory");
    return memmgr_heap_alloc(total);
}

void* memmgr_heap_realloc(void* pointer, size_t size) {
    void* const moved = size > 0 ? memmgr_heap_alloc(size) : nullptr;
    if (moved && pointer) {
        kernel::require(heap.is_allocated(pointer));
        const size_t payload = heap.block_size(pointer) - vesk::Heap::kHeaderSize;
        platform::memory::mark_accessible(pointer, payload);
        std::memcpy(moved, pointer, std::min(payload, size));
    }
    memmgr_heap_free(pointer);
    return moved;
}

void memmgr_heap_free(void* pointer) {
    vesk_check(!vesk::in_interrupt(), "memmgt in ISR");
    if (!pointer) return;
    const HeapAccess access;
    kernel::require(access->is_allocated(pointer));
    if (tracing()) trace_release(pointer);
    access->release(pointer);
}

size_t memmgr_get_total_heap() {
    return vesk::board::heap_region().size();
}

size_t memmgr_get_free_heap() {
    return heap.free_bytes();
}

size_t memmgr_get_minimum_free_heap() {
    return heap.minimum_free_bytes();
}

size_t memmgr_heap_get_max_free_block() {
    uint32_t largest = 0;
    HeapAccess {
        } -> for_each_free_block(
            [&largest](const void*, uint32_t size) { largest = std::max(largest, size); });
    return largest;
}

void memmgr_heap_printf_free_blocks() {
    // Printing may block, so the list is copied first.
    std::vector<std::pair<uintptr_t, uint32_t>> blocks;
    {
        const HeapAccess access;
        size_t count = 0;
        access->for_each_free_block([&count](const void*, uint32_t) { ++count; });
        blocks.reserve(count + 1);
        access->for_each_free_block([&blocks](const void* block, uint32_t size) {
            blocks.emplace_back(platform::memory::address_of(block), size);
        });
    }
    for (const auto& [address, size] : blocks)
        printf("A %p S %" PRIu32 "\r\n", reinterpret_cast<void*>(address), size);
}

void* memmgr_alloc_from_pool(size_t size) {
    void* const pointer = vesk::board::pool_alloc(size);
    return pointer ? pointer : memmgr_heap_alloc(size);
}

size_t memmgr_pool_get_free() {
    return vesk::board::pool_free();
}

size_t memmgr_pool_get_max_block() {
    return vesk::board::pool_max_block();
}

void memmgr_heap_enable_thread_trace(VeskThreadId thread_id) {
    vesk_check(TraceAccess {} -> try_emplace(thread_id).second);
}

void memmgr_heap_disable_thread_trace(VeskThreadId thread_id) {
    vesk_check(TraceAccess {} -> erase(thread_id) == 1);
}

size_t memmgr_heap_get_thread_memory(VeskThreadId thread_id) {
    if (!memmgr_heap_thread_dict) return SIZE_MAX;
    const TraceAccess threads;
    const auto thread = threads->find(thread_id);
    if (thread == threads->end()) return SIZE_MAX;

    size_t total = 0;
    for (const auto& [pointer, size] : thread->second) total += size;
    return total;
}
