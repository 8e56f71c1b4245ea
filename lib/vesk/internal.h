/// What the parts of the runtime share among themselves.
#pragma once

#include "lib/kernel/kernel.h"
#include "lib/vesk/vesk.h"

struct VeskEventLoopItem;

/// Lives in each object that a loop can subscribe to: one loop for In, and one for Out.
struct VeskEventLoopLink {
    VeskEventLoopItem* item_in = nullptr;
    VeskEventLoopItem* item_out = nullptr;

    ~VeskEventLoopLink() { vesk_check(!item_in && !item_out); }
};

struct VeskEventLoopContract {
    VeskEventLoopLink* (*get_link)(VeskEventLoopObject* object);
    bool (*get_level)(VeskEventLoopObject* object, VeskEventLoopEvent event);
};

extern const VeskEventLoopContract vesk_message_queue_event_loop_contract;
extern const VeskEventLoopContract vesk_stream_buffer_event_loop_contract;
extern const VeskEventLoopContract vesk_semaphore_event_loop_contract;
extern const VeskEventLoopContract vesk_event_flag_event_loop_contract;

/// Any context. Objects call it in the critical section in which they changed, so a thread that
/// they woke cannot free them first.
void vesk_event_loop_link_notify(VeskEventLoopLink* link, VeskEventLoopEvent event);

void vesk_thread_init();
[[noreturn]] void vesk_thread_scrub();

namespace vesk {

/// For a type with `event_loop_link`, `readable()` and `writable()`.
template <class Object>
constexpr VeskEventLoopContract contract_of() {
    return {
        [](VeskEventLoopObject* object) { return &static_cast<Object*>(object)->event_loop_link; },
        [](VeskEventLoopObject* object, VeskEventLoopEvent event) {
            if (event == VeskEventLoopEventIn) return static_cast<Object*>(object)->readable();
            if (event == VeskEventLoopEventOut) return static_cast<Object*>(object)->writable();
            vesk_crash();
        },
    };
}

inline bool in_interrupt() {
    return platform::cpu::active_exception() != 0;
}

inline VeskStatus wait_failure(VeskWait timeout) {
    return timeout == 0 ? VeskStatusErrorResource : VeskStatusErrorTimeout;
}

inline uint32_t flag_wait_failure(VeskWait timeout) {
    return timeout == 0 ? VeskFlagErrorResource : VeskFlagErrorTimeout;
}

inline bool flags_satisfy(uint32_t word, uint32_t flags, uint32_t options) {
    return options & VeskFlagWaitAll ? (word & flags) == flags : (word & flags) != 0;
}

/// Null is a fatal check.
template <class T>
T& checked(T* pointer) {
    vesk_check(pointer);
    return *pointer;
}

inline kernel::Task& task_of(VeskThreadId id) {
    return checked(static_cast<kernel::Task*>(id));
}

} // namespace vesk
