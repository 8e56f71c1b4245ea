/// lwIP's operating-system layer. A tick is a millisecond; to lwIP a time-out of 0 means for ever.

#include "lib/toolbox/text.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"

#include <lwip/stats.h>
#include <lwip/sys.h>
#include <lwip/tcpip.h>

#include <cstdarg>
#include <memory>

// What lwIP holds as its thread handle. The wrapper lives until the thread has stopped, when
// free_stopped_thread() deletes both, so the handle must not be used after that.
struct ThreadWrapper {
    VeskThread* thread = nullptr;
    lwip_thread_fn function = nullptr;
    void* arg = nullptr;
};

namespace {

constexpr char TAG[] = "LwipGlue";

constexpr size_t kNetconnSemaphoreSlot = 0;
/// lwIP asks how long a wait took, but only ever tests for the time-out.
constexpr uint32_t kWaited = 1;

// Made by sys_init(), and needed by the first sys_arch_protect(). It is recursive because lwIP
// nests its protected sections.
VeskMutex* protect_mutex = nullptr;
// Null until lwIP's own thread marks itself; sys_check_core_locking() does not ask for the core
// lock before then.
VeskThreadId tcpip_thread = nullptr;

uint32_t to_ticks(uint32_t timeout_ms) {
    return timeout_ms == 0 ? VeskWaitForever : timeout_ms;
}

int32_t run_thread(void* context) {
    const auto* wrapper = static_cast<ThreadWrapper*>(context);
    wrapper->function(wrapper->arg);
    return 0;
}

// Called for changes of state, of which only the stop matters. The wrapper is deleted at the end
// of the block, after the thread that it describes.
void free_stopped_thread(VeskThread* thread, VeskThreadState state, void* context) {
    if (state == VeskThreadStateStopped) {
        const std::unique_ptr<ThreadWrapper> wrapper{static_cast<ThreadWrapper*>(context)};
        vesk_thread_free(thread);
    }
}

} // namespace

void sys_init() {
    // A second call would replace a mutex that some thread may be holding.
    vesk_check(protect_mutex == nullptr);
    protect_mutex = vesk_mutex_alloc(VeskMutexTypeRecursive);
}

uint32_t sys_now() {
    return vesk_get_tick();
}

// The returned value carries nothing. Nesting is counted by the recursive mutex, so each call
// needs its own sys_arch_unprotect().
sys_prot_t sys_arch_protect() {
    sys_mutex_lock(&protect_mutex);
    return 1;
}

void sys_arch_unprotect(sys_prot_t) {
    sys_mutex_unlock(&protect_mutex);
}

err_t sys_mutex_new(sys_mutex_t* mutex) {
    // The handle must start out null, so that a mutex in use cannot be overwritten and lost.
    vesk_check(mutex && !*mutex);
    *mutex = vesk_mutex_alloc(VeskMutexTypeNormal);
    SYS_STATS_INC_USED(mutex);
    return ERR_OK;
}

void sys_mutex_lock(sys_mutex_t* mutex) {
    vesk_check(mutex && vesk_mutex_acquire(*mutex, VeskWaitForever) == VeskStatusOk);
}

void sys_mutex_unlock(sys_mutex_t* mutex) {
    vesk_check(mutex && vesk_mutex_release(*mutex) == VeskStatusOk);
}

err_t sys_sem_new(sys_sem_t* sem, uint8_t count) {
    // The semaphore is binary: it starts either taken (0) or free (1).
    vesk_check(sem && count <= 1);
    *sem = vesk_semaphore_alloc(1, count);
    SYS_STATS_INC_USED(sem);
    return ERR_OK;
}

void sys_sem_signal(sys_sem_t* sem) {
    // The result is ignored on purpose of the limit of 1: signals that come before a wait merge
    // into one.
    vesk_semaphore_release(*sem);
}

uint32_t sys_arch_sem_wait(sys_sem_t* sem, uint32_t timeout_ms) {
    const VeskStatus status = vesk_semaphore_acquire(*sem, to_ticks(timeout_ms));
    // A wait without limit may end only with the semaphore in hand; a time-out is acceptable only
    // if the caller set one.
    vesk_check(status == VeskStatusOk || timeout_ms != 0);
    return status == VeskStatusErrorTimeout ? SYS_ARCH_TIMEOUT : kWaited;
}

void sys_sem_free(sys_sem_t* sem) {
    SYS_STATS_DEC(sem.used);
    vesk_semaphore_free(*sem);
    *sem = nullptr;
}

err_t sys_mbox_new(sys_mbox_t* mbox, int size) {
    vesk_check(mbox && size > 0);
    // A slot holds one pointer, not the message behind it, which is why the other calls pass the
    // address of the pointer.
    mbox->mbx = vesk_message_queue_alloc(static_cast<uint32_t>(size), sizeof(void*));
    SYS_STATS_INC_USED(mbox);
    return ERR_OK;
}

void sys_mbox_post(sys_mbox_t* mbox, void* message) {
    // Blocks while the queue is full. A caller that cannot wait uses sys_mbox_trypost().
    vesk_check(vesk_message_queue_put(mbox->mbx, &message, VeskWaitForever) == VeskStatusOk);
}

err_t sys_mbox_trypost(sys_mbox_t* mbox, void* message) {
    // With no waiting time, a full queue fails at once. The message was not queued and still
    // belongs to the caller.
    if (vesk_message_queue_put(mbox->mbx, &message, 0) != VeskStatusOk) {
        SYS_STATS_INC(mbox.err);
        return ERR_MEM;
    }
    return ERR_OK;
}

err_t sys_mbox_trypost_fromisr(sys_mbox_t* mbox, void* message) {
    return sys_mbox_trypost(mbox, message);
}

uint32_t sys_arch_mbox_fetch(sys_mbox_t* mbox, void** message, uint32_t timeout_ms) {
    // Stays null on a time-out, so the caller never reads a stale pointer. lwIP may also pass no
    // place for the message, which is then taken and dropped.
    void* fetched = nullptr;
    const VeskStatus status = vesk_message_queue_get(mbox->mbx, &fetched, to_ticks(timeout_ms));
    if (status != VeskStatusOk && status != VeskStatusErrorTimeout) {
        vesk_crash("sys_arch_mbox_fetch: unexpected error");
    }
    if (message) {
        *message = fetched;
    }
    return status == VeskStatusOk ? kWaited : SYS_ARCH_TIMEOUT;
}

uint32_t sys_arch_mbox_tryfetch(sys_mbox_t* mbox, void** message) {
    void* fetched = nullptr;
    const VeskStatus status = vesk_message_queue_get(mbox->mbx, &fetched, 0);
    if (message) {
        *message = fetched;
    }
    // Success is 0 here, not kWaited, since this call has no wait to report.
    return status == VeskStatusOk ? 0 : SYS_MBOX_EMPTY;
}

void sys_mbox_free(sys_mbox_t* mbox) {
    vesk_message_queue_free(mbox->mbx);
    SYS_STATS_DEC(mbox.used);
}

sys_thread_t sys_thread_new(const char* name, lwip_thread_fn function, void* arg, int stack_size,
                            int /*priority*/) {
    auto* wrapper = new ThreadWrapper{.function = function, .arg = arg};
    wrapper->thread =
        vesk_thread_alloc_ex(name, static_cast<uint32_t>(stack_size), run_thread, wrapper);
    // Context and callback are set before the start; a thread that ended at once would otherwise
    // leave its wrapper behind.
    vesk_thread_set_state_context(wrapper->thread, wrapper);
    vesk_thread_set_state_callback(wrapper->thread, free_stopped_thread);
    vesk_thread_start(wrapper->thread);
    return wrapper;
}

sys_sem_t* sys_arch_netconn_sem_get() {
    return static_cast<sys_sem_t*>(
        vesk_thread_local_storage_pointer_get(nullptr, kNetconnSemaphoreSlot));
}

// Gives the calling thread one semaphore for its netconn calls; a repeated call keeps the first.
// It starts at 0, so a wait blocks until lwIP signals. The thread must call
// sys_arch_netconn_sem_free() before it ends, because nothing here does that for it.
void sys_arch_netconn_sem_alloc() {
    if (!sys_arch_netconn_sem_get()) {
        auto* sem = new sys_sem_t{};
        sys_sem_new(sem, 0);
        vesk_thread_local_storage_pointer_set(nullptr, kNetconnSemaphoreSlot, sem);
    }
}

void sys_arch_netconn_sem_free() {
    // A thread without a semaphore is left alone. The slot is cleared so that a later look-up
    // finds nothing instead of freed memory.
    if (const std::unique_ptr<sys_sem_t> sem{sys_arch_netconn_sem_get()}) {
        sys_sem_free(sem.get());
        vesk_thread_local_storage_pointer_set(nullptr, kNetconnSemaphoreSlot, nullptr);
    }
}

void sys_mark_tcpip_thread() {
    tcpip_thread = vesk_thread_get_current_id();
}

void sys_check_core_locking() {
    if (vesk_kernel_is_irq_or_masked()) {
        vesk_crash("Function called from an ISR");
    }
    // Having the lock taken is not enough: its owner must be the calling thread.
    if (tcpip_thread && vesk_mutex_get_owner(lock_tcpip_core) != vesk_thread_get_current_id()) {
        vesk_crash("Function called without core lock");
    }
}

uint32_t lwip_glue_rand() {
    return vesk_hal_random_get();
}

void lwip_glue_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vesk::vformat(format, args);
    va_end(args);
    // The line ending is trimmed, and a message of nothing but "\r\n" is not logged at all.
    if (const std::string line{text_trim(text, "\r\n")}; !line.empty()) {
        VESK_LOG_D(TAG, "%s", line.c_str());
    }
}

void lwip_glue_assert(const char* message) {
    vesk_crash(message);
}
