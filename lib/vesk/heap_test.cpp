#include "lib/vesk/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/memory.h"
#include "tests/support/firmware_test.h"

namespace {

struct SmallHeap : vesk::Heap {
    explicit SmallHeap(size_t size) : memory(size) { init(memory); }
    ~SmallHeap() { platform::memory::mark_accessible(memory.data(), memory.size()); }

    std::vector<uint32_t> free_blocks() const {
        std::vector<uint32_t> sizes;
        for_each_free_block([&](const void*, uint32_t size) { sizes.push_back(size); });
        return sizes;
    }

    std::vector<std::byte> memory;
};

} // namespace

TEST(Heap, RoundsUpAndSplitsOnlyForMoreThan16Bytes) {
    const struct {
        size_t free_block, request, taken;
    } kCases[]{{200, 1, 16}, {200, 8, 16}, {200, 9, 24}, {40, 8, 16}, {32, 8, 32}};
    for (const auto& [free_block, request, taken] : kCases) {
        SmallHeap heap{free_block + vesk::Heap::kHeaderSize};
        EXPECT_EQ(heap.block_size(heap.allocate(request)), taken)
            << request << " of " << free_block;
    }
}

TEST(Heap, RandomUseKeepsBlocksApartAndEndsInOneFreeBlock) {
    SmallHeap heap{20'008};
    std::mt19937 random{1};
    std::vector<std::span<uint8_t>> blocks;
    const auto release_one = [&] {
        std::swap(blocks[random() % blocks.size()], blocks.back());
        const auto block = blocks.back();
        ASSERT_EQ(std::ranges::count(block, block.size() % 256), std::ssize(block));
        heap.release(block.data());
        ASSERT_FALSE(heap.is_allocated(block.data()));
        blocks.pop_back();
    };
    for (int step = 0; step < 20'000; ++step) {
        const size_t size = 1 + random() % 400;
        auto* const data = static_cast<uint8_t*>(random() % 5 < 3 ? heap.allocate(size) : nullptr);
        if (data) {
            ASSERT_EQ(std::count(data, data + size, 0), size);
            std::ranges::fill(blocks.emplace_back(data, size), size % 256);
        } else if (!blocks.empty()) {
            release_one();
        }
    }
    while (!blocks.empty()) release_one();
    EXPECT_EQ(heap.free_blocks(), std::vector<uint32_t>{20'000});
    EXPECT_EQ(heap.free_bytes(), 20'000u);
    EXPECT_LT(heap.minimum_free_bytes(), 4000u);
}

FIRMWARE_TEST(Memmgr, ReallocKeepsTheContentAndZeroesTheRest) {
    const size_t free_before = memmgr_get_free_heap();
    auto* const text = static_cast<char*>(realloc(strdup("123456789"), 100));
    EXPECT_EQ(std::string_view(text, 100), std::string{"123456789"}.append(91, '\0'));
    EXPECT_EQ(realloc(text, 0), nullptr);
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
}

FIRMWARE_TEST(Memmgr, ATracedThreadReportsWhatItLeftBehind) {
    void* handed_over = nullptr;
    vesk::Thread thread{"Leaky", 1024, [&] {
                            memmgr_heap_free(memmgr_heap_alloc(500));
                            memmgr_heap_alloc(1000);
                            handed_over = memmgr_heap_alloc(300);
                        }};
    vesk_thread_enable_heap_trace(thread.handle());
    thread.start();
    vesk_delay_ms(5);
    memmgr_heap_free(handed_over);
    thread.join();
    EXPECT_TRUE(
        test::contains(test::log(), "[E][VeskThread] \033[0mLeaky allocation balance: 1008"));
}

FIRMWARE_TEST(Memmgr, NothingReturnsNull) {
    EXPECT_CRASH(memmgr_heap_alloc(0), "malloc(0)");
    EXPECT_CRASH(memmgr_heap_alloc(memmgr_get_total_heap()), "out of memory");
    EXPECT_CRASH(memmgr_heap_alloc(SIZE_MAX), "out of memory");
    EXPECT_CRASH(memmgr_heap_calloc(SIZE_MAX / 2 + 2, 2), "out of memory");
    EXPECT_CRASH(test::in_interrupt([] { memmgr_heap_alloc(1); }), "memmgt in ISR");

    void* const block = memmgr_heap_alloc(8);
    EXPECT_CRASH((memmgr_heap_free(block), memmgr_heap_free(block)), "FreeRTOS Assert");
}
