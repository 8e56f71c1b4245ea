/// Threads. A finished thread hands itself to the reaper ("Init"), which makes it Stopped; only
/// then may it be configured, started again or freed. The reaper begins after start-up.
#pragma once

#include <functional>

#include "lib/vesk/base.h"

enum VeskThreadState : uint8_t {
    VeskThreadStateStopped,
    VeskThreadStateStopping,
    VeskThreadStateStarting,
    VeskThreadStateRunning,
};

/// Higher runs first. Any value up to 31 is allowed.
enum VeskThreadPriority : uint8_t {
    VeskThreadPriorityIdle = 0,
    VeskThreadPriorityInit = 4,
    VeskThreadPriorityLowest = 14,
    VeskThreadPriorityLow = 15,
    VeskThreadPriorityNormal = 16,
    VeskThreadPriorityHigh = 17,
    VeskThreadPriorityHighest = 18,
    VeskThreadPriorityIsr = 31,
};

enum VeskSignal : uint32_t {
    VeskSignalExit = 0,
    VeskSignalAboutToExit = 1,
    /// The first value that is free for applications.
    VeskSignalCustom = 100,
};

struct VeskThread;

using VeskThreadCallback = int32_t (*)(void* context);
/// Runs in the starter (Starting), the thread itself (Running, Stopping) or the reaper (Stopped).
using VeskThreadStateCallback = void (*)(VeskThread* thread, VeskThreadState state, void* context);
/// Runs in the sender's thread. Returns whether the signal was handled.
using VeskThreadSignalCallback = bool (*)(uint32_t signal, void* arg, void* context);
using VeskThreadStdoutWriteCallback = void (*)(const char* data, size_t size, void* context);
using VeskThreadStdinReadCallback = size_t (*)(char* buffer, size_t size, VeskWait timeout,
                                               void* context);

/// A new thread has priority Normal and the app id of its creator.
VeskThread* vesk_thread_alloc();
VeskThread* vesk_thread_alloc_ex(const char* name, size_t stack_size, VeskThreadCallback callback,
                                 void* context);
/// A thread that may never return, and is never joined or freed.
VeskThread* vesk_thread_alloc_service(const char* name, size_t stack_size,
                                      VeskThreadCallback callback, void* context);
void vesk_thread_free(VeskThread* thread);

void vesk_thread_set_name(VeskThread* thread, const char* name);
void vesk_thread_set_appid(VeskThread* thread, const char* appid);
void vesk_thread_set_stack_size(VeskThread* thread, size_t stack_size);
void vesk_thread_set_callback(VeskThread* thread, VeskThreadCallback callback);
void vesk_thread_set_context(VeskThread* thread, void* context);
void vesk_thread_set_priority(VeskThread* thread, VeskThreadPriority priority);
void vesk_thread_set_state_callback(VeskThread* thread, VeskThreadStateCallback callback);
void vesk_thread_set_state_context(VeskThread* thread, void* context);
void vesk_thread_enable_heap_trace(VeskThread* thread);
void vesk_thread_disable_heap_trace(VeskThread* thread);

/// A running thread may also set its own signal callback.
void vesk_thread_set_signal_callback(VeskThread* thread, VeskThreadSignalCallback callback,
                                     void* context);
VeskThreadSignalCallback vesk_thread_get_signal_callback(const VeskThread* thread);
bool vesk_thread_signal(const VeskThread* thread, uint32_t signal, void* arg);

void vesk_thread_start(VeskThread* thread);
/// Blocks until the thread is Stopped.
bool vesk_thread_join(VeskThread* thread);
VeskThreadState vesk_thread_get_state(const VeskThread* thread);
int32_t vesk_thread_get_return_code(const VeskThread* thread);
VeskThreadId vesk_thread_get_id(VeskThread* thread);

/// Null in the kernel's own tasks.
VeskThread* vesk_thread_get_current();
VeskThreadId vesk_thread_get_current_id();
void vesk_thread_set_current_priority(VeskThreadPriority priority);
VeskThreadPriority vesk_thread_get_current_priority();
void vesk_thread_yield();

/// Parks a thread for good.
void vesk_thread_suspend(VeskThreadId thread_id);

const char* vesk_thread_get_name(VeskThreadId thread_id);
/// "system" in an interrupt and for the kernel's own tasks.
const char* vesk_thread_get_appid(VeskThreadId thread_id);
/// The fewest bytes that were ever free on the stack.
uint32_t vesk_thread_get_stack_space(VeskThreadId thread_id);

/// Only index 0 is offered. A null id means the calling thread.
void* vesk_thread_local_storage_pointer_get(VeskThreadId thread_id, size_t index);
void vesk_thread_local_storage_pointer_set(VeskThreadId thread_id, size_t index, void* value);

/// 31 flags for each thread; interrupts may set them. A wait needs a set that came after the
/// previous wait: flags left over from that one do not end it.
uint32_t vesk_thread_flags_set(VeskThreadId thread_id, uint32_t flags);
uint32_t vesk_thread_flags_wait(uint32_t flags, uint32_t options, VeskWait timeout);

/// The calling thread's stdio, which `printf` and `getchar` use. Output is line-buffered, and goes
/// to the log outputs while there is no callback.
void vesk_thread_set_stdout_callback(VeskThreadStdoutWriteCallback callback, void* context);
void vesk_thread_set_stdin_callback(VeskThreadStdinReadCallback callback, void* context);
size_t vesk_thread_stdout_write(const char* data, size_t size);
int32_t vesk_thread_stdout_flush();
size_t vesk_thread_stdin_read(char* buffer, size_t size, VeskWait timeout);

namespace vesk {

/// A thread that its destructor joins. Configure it through `handle()` before `start()`.
class Thread : Pinned {
public:
    Thread(const char* name, size_t stack_size, std::function<void()> body,
           VeskThreadPriority priority = VeskThreadPriorityNormal);
    ~Thread() { join(); }

    void start() { vesk_thread_start(handle()); }
    void join() { vesk_thread_join(handle()); }
    bool stopped() const { return vesk_thread_get_state(handle()) == VeskThreadStateStopped; }
    VeskThreadId id() const { return vesk_thread_get_id(handle()); }
    VeskThread* handle() const { return thread_.get(); }

private:
    std::function<void()> body_;
    Owned<VeskThread, vesk_thread_free> thread_;
};

/// Starts a thread that frees itself when `body` has returned.
void start_detached(const char* name, size_t stack_size, std::function<void()> body);

} // namespace vesk
