/// The graphics engine's threads and locks, made of the runtime's. Each object is initialised once
/// and then stays where it is; a null one is a fatal check.
#pragma once

#include "lib/vesk/vesk.h"

#include <optional>

enum class RenderPriority : uint8_t { Lowest, Low, Mid, High, Highest };

struct lv_thread_t {
    std::optional<vesk::Thread> vesk_thread;
};

/// Starts the thread.
void lv_thread_init(lv_thread_t* thread, const char* name, RenderPriority priority,
                    std::function<void()> callback, size_t stack_size);
/// A fatal check: these threads run until the next reset.
[[noreturn]] void lv_thread_delete(lv_thread_t* thread);

/// Not recursive.
struct lv_mutex_t {
    std::optional<vesk::Mutex> vesk_mutex;
};

void lv_mutex_init(lv_mutex_t* mutex);
/// Waits without a time-out.
void lv_mutex_lock(lv_mutex_t* mutex);
void lv_mutex_unlock(lv_mutex_t* mutex);

/// Wakes one waiting thread. A signal that comes before the wait is remembered, once.
struct lv_thread_sync_t {
    VeskThreadId sync_thread = nullptr;
    bool sync_pending = false;
};

void lv_thread_sync_wait(lv_thread_sync_t* sync);
void lv_thread_sync_signal(lv_thread_sync_t* sync);
