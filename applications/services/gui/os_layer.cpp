/*
 * Builds the graphics engine's threads, mutexes and wake-ups on the runtime. A mutex has to be
 * initialised before it is locked, as its optional is empty until then. A sync object links one
 * waiter and one signaller: whichever comes first leaves its mark in the object under a critical
 * section, and the other picks it up.
 */
#include "applications/services/gui/os_layer.h"

namespace {

constexpr uint32_t kSyncFlag = 1;

// Indexed by RenderPriority, so the order must match that enum.
constexpr VeskThreadPriority lv_prio_map[]{VeskThreadPriorityLowest, VeskThreadPriorityLow,
                                           VeskThreadPriorityNormal, VeskThreadPriorityHigh,
                                           VeskThreadPriorityHighest};

} // namespace

void lv_thread_init(lv_thread_t* thread, const char* name, RenderPriority priority,
                    std::function<void()> callback, size_t stack_size) {
    vesk_check(thread && callback);
    thread->vesk_thread.emplace(name, stack_size, std::move(callback),
                                lv_prio_map[static_cast<size_t>(priority)]);
    thread->vesk_thread->start();
}

void lv_thread_delete(lv_thread_t*) {
    vesk_crash("VeskOsal: Cannot delete threads");
}

void lv_mutex_init(lv_mutex_t* mutex) {
    vesk_check(mutex);
    mutex->vesk_mutex.emplace();
}

void lv_mutex_lock(lv_mutex_t* mutex) {
    vesk_check(mutex);
    vesk_check(mutex->vesk_mutex->acquire());
}

void lv_mutex_unlock(lv_mutex_t* mutex) {
    vesk_check(mutex);
    mutex->vesk_mutex->release();
}

void lv_thread_sync_wait(lv_thread_sync_t* sync) {
    vesk_check(sync);
    const VeskThreadId self = vesk_thread_get_current_id();
    {
        // Taking the pending signal and registering as the waiter form one step; a signal slipping
        // between them would find no waiter and leave this thread asleep.
        const vesk::CriticalSection section;
        if (std::exchange(sync->sync_pending, false)) return;
        sync->sync_thread = self;
    }
    vesk_check(
        !(vesk_thread_flags_wait(kSyncFlag, VeskFlagWaitAny, VeskWaitForever) & VeskFlagError));
}

void lv_thread_sync_signal(lv_thread_sync_t* sync) {
    vesk_check(sync);
    VeskThreadId waiting = nullptr;
    {
        const vesk::CriticalSection section;
        waiting = std::exchange(sync->sync_thread, nullptr);
        // Set only when nobody waits, so two signals before a wait wake it once.
        sync->sync_pending = waiting == nullptr;
    }
    if (waiting) vesk_thread_flags_set(waiting, kSyncFlag);
}
