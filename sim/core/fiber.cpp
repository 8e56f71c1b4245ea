/// The firmware's execution contexts, as fibers of the one host thread.
///
/// Host code needs far more stack than the device's, so each context runs on a mapping of its own
/// above a guard area; the stack that the firmware allocated only counts against its heap. A reset
/// abandons contexts without unwinding them, which is why this uses Boost's lowest layer.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <boost/context/detail/fcontext.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <vector>

#include "platform/context.h"
#include "sim/core/internal.h"

namespace boost_context = boost::context::detail;

struct platform::context::Context {
    boost_context::fcontext_t resume_point = nullptr;
    const std::byte* bottom = nullptr;
    size_t size = 0;
    size_t nominal_size = 0;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    void* sanitizer_state = nullptr;
};

namespace sim::fiber {
namespace {

using platform::context::Context;

constexpr size_t kPage = 4096;
constexpr size_t kGuardSize = 64 * 1024;

#ifdef __SANITIZE_ADDRESS__
constexpr size_t kSanitizerFactor = 4;
#else
constexpr size_t kSanitizerFactor = 1;
#endif

Context host;
Context* running = &host;
Context* selected = nullptr;
std::list<Context> contexts;

void arrive(boost_context::transfer_t transfer) {
    auto& previous = *static_cast<Context*>(transfer.data);
    previous.resume_point = transfer.fctx;
#ifdef __SANITIZE_ADDRESS__
    // Also how the bounds of the host's stack become known.
    __sanitizer_finish_switch_fiber(
        running->sanitizer_state, reinterpret_cast<const void**>(&previous.bottom), &previous.size);
#endif
}

void switch_to(Context& next) {
    // The socket layer reports through errno, so each thread keeps its own.
    const int error = errno;
    Context* const previous = std::exchange(running, &next);
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_start_switch_fiber(&previous->sanitizer_state, next.bottom, next.size);
#endif
    arrive(boost_context::jump_fcontext(next.resume_point, previous));
    errno = error;
}

void begin(boost_context::transfer_t transfer) {
    arrive(transfer);
    running->entry(running->argument);
    std::abort();
}

Context& create(size_t nominal_size, void (*entry)(void*), void* argument) {
    const size_t size = (256 * 1024 + 64 * nominal_size) * kSanitizerFactor / kPage * kPage;
    void* const mapping = mmap(nullptr, kGuardSize + size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED || mprotect(mapping, kGuardSize, PROT_NONE) != 0) {
        std::perror("kelmo-sim: no memory for a thread's stack");
        std::abort();
    }
    madvise(mapping, kGuardSize + size, MADV_NOHUGEPAGE);
    std::byte* const bottom = static_cast<std::byte*>(mapping) + kGuardSize;
    return contexts.emplace_back(boost_context::make_fcontext(bottom + size, size, begin), bottom,
                                 size, nominal_size, entry, argument);
}

void release(Context& context) {
    ASAN_UNPOISON_MEMORY_REGION(context.bottom, context.size);
    munmap(const_cast<std::byte*>(context.bottom) - kGuardSize, kGuardSize + context.size);
    contexts.remove_if([&context](const Context& other) { return &other == &context; });
}

} // namespace

void enter(void (*entry)()) {
    const auto call = [](void* function) { reinterpret_cast<void (*)()>(function)(); };
    switch_to(create(4096, call, reinterpret_cast<void*>(entry)));
    selected = nullptr;
    while (!contexts.empty()) release(contexts.front());
}

void leave() {
    if (running != &host) switch_to(host);
    std::fputs("kelmo-sim: the firmware stopped before it had started\n", stderr);
    std::abort();
}

bool inside() {
    return running != &host;
}

void switch_to_selected() {
    Context* const next = std::exchange(selected, nullptr);
    if (next && next != running) switch_to(*next);
}

bool is_stack_guard(const void* address) {
    return address < running->bottom && address >= running->bottom - kGuardSize;
}

} // namespace sim::fiber

namespace platform::context {

Context* create(std::span<std::byte> stack, void (*entry)(void*), void* argument) {
    const sim::Access access;
    return &sim::fiber::create(stack.size(), entry, argument);
}

void destroy(Context* context) {
    const sim::Access access;
    sim::fiber::release(*context);
}

void select(Context* context) {
    sim::fiber::selected = context;
}

/// The share of the host stack that was never touched, applied to the nominal size.
size_t stack_watermark(const Context* context) {
    const sim::Access access;
    std::vector<unsigned char> resident(context->size / sim::fiber::kPage);
    mincore(const_cast<std::byte*>(context->bottom), context->size, resident.data());
    const auto untouched = static_cast<size_t>(
        std::ranges::find_if(resident, [](unsigned char page) { return page & 1; }) -
        resident.begin());
    return context->nominal_size * untouched / resident.size() / 4 * 4;
}

size_t stack_left() {
    return static_cast<std::byte*>(__builtin_frame_address(0)) - sim::fiber::running->bottom;
}

} // namespace platform::context
