/// Start tables with one hook, which commits the misdeed that a test has left in the last byte of
/// the backup SRAM, once.
#include <cstdlib>

#include "lib/korvel/korvel.h"
#include "lib/vesk/vesk.h"
#include "platform/memory.h"

namespace {

/// Its value hides what the misdeeds do from the compiler.
volatile uintptr_t sixteen = 16;
int runs = 0;

[[gnu::noinline]] uintptr_t recurse(uintptr_t depth) {
    volatile uintptr_t frame = depth;
    return sixteen ? recurse(depth + 1) + frame : 0;
}

void touch(void* block, size_t offset) {
    static_cast<volatile char*>(block)[offset] = 1;
}

void use_after_free() {
    void* const block = memmgr_heap_alloc(16);
    memmgr_heap_free(block);
    touch(block, 0);
}

constexpr std::initializer_list<void (*)()> kMisdeeds{
    [] {},
    [] { vesk_check(sixteen == 0); },
    [] { touch(reinterpret_cast<void*>(sixteen), 0); },
    [] { recurse(0); },
    [] { std::abort(); },
    [] { std::string{}.at(sixteen) = 0; },
    use_after_free,
    [] { touch(new char[16], sixteen); },
};

void misbehave() {
    VESK_LOG_I("Bare", "Run %d of this copy", ++runs);
    const auto choice = std::exchange(platform::memory::backup_sram().back(), std::byte{0});
    kMisdeeds.begin()[static_cast<size_t>(choice)]();
}

constexpr KorvelInternalOnStartHook kHooks[]{{misbehave, 1024}};

} // namespace

constinit const std::span<const KorvelInternalApplication> KORVEL_SERVICES;
constinit const std::span<const KorvelInternalOnStartHook> KORVEL_ON_SYSTEM_START{kHooks};
