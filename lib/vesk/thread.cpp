#include <optional>

#include "lib/vesk/board.h"
#include "lib/vesk/internal.h"

using vesk::checked;
using vesk::task_of;

struct VeskThreadStdout {
    VeskThreadStdoutWriteCallback write_callback = nullptr;
    void* context = nullptr;
    std::string buffer;
};

struct VeskThreadStdin {
    VeskThreadStdinReadCallback read_callback = nullptr;
    void* context = nullptr;
};

struct VeskThread {
    /// First, so that a thread's id is its own address.
    kernel::Task container;
    vesk::Owned<void, memmgr_heap_free> stack_buffer;
    size_t stack_size = 0;

    VeskThreadState state = VeskThreadStateStopped;
    int32_t ret = 0;
    VeskThreadCallback callback = nullptr;
    void* context = nullptr;
    VeskThreadStateCallback state_callback = nullptr;
    void* state_context = nullptr;
    VeskThreadSignalCallback signal_callback = nullptr;
    void* signal_context = nullptr;

    std::optional<std::string> name;
    std::optional<std::string> appid;
    VeskThreadPriority priority = VeskThreadPriorityNormal;
    size_t heap_size = 0;
    VeskThreadStdout output;
    VeskThreadStdin input;
    bool is_service = false;
    bool heap_trace_enabled = false;
};

namespace {

constexpr char TAG[] = "VeskThread";
constexpr size_t kMaxStackSize = 0x3FFFC;
constexpr size_t kOpenSlot = 0;
constexpr size_t kThreadSlot = 1;

vesk::Queue<VeskThread*>* vesk_thread_scrub_message_queue = nullptr;

VeskThread* thread_of(const kernel::Task* task) {
    return task ? static_cast<VeskThread*>(task->local_storage[kThreadSlot]) : nullptr;
}

VeskThread& current() {
    return checked(vesk_thread_get_current());
}

VeskThread& stopped(VeskThread* thread) {
    vesk_check(thread && thread->state == VeskThreadStateStopped);
    return *thread;
}

std::optional<std::string> copy_of(const char* text) {
    return text ? std::optional<std::string>{text} : std::nullopt;
}

void*& open_slot(VeskThreadId id, size_t index) {
    vesk_check(index == kOpenSlot);
    return task_of(id ? id : kernel::current()).local_storage[kOpenSlot];
}

/// The callback may free the thread.
void set_state(VeskThread& thread, VeskThreadState state) {
    thread.state = state;
    if (thread.state_callback) thread.state_callback(&thread, state, thread.state_context);
}

VeskThread* inherit_from_creator(VeskThread* thread) {
    const VeskThread* const creator = vesk_thread_get_current();
    if (!kernel::running()) {
        thread->appid = "driver";
    } else {
        thread->appid = creator && creator->appid ? *creator->appid : "unknown";
    }

    const vesk::board::HeapTrace mode = vesk::board::heap_trace();
    thread->heap_trace_enabled =
        mode == vesk::board::HeapTrace::All ||
        (mode == vesk::board::HeapTrace::Tree && creator && creator->heap_trace_enabled);
    return thread;
}

void report_heap_balance(VeskThread& thread) {
    // Lets other threads free what this one has only just handed to them.
    vesk_delay_ms(33);
    thread.heap_size = memmgr_heap_get_thread_memory(&thread);
    vesk_log_print_format(thread.heap_size ? VeskLogLevelError : VeskLogLevelInfo, TAG,
                          "%s allocation balance: %zu",
                          thread.name ? thread.name->c_str() : "Thread", thread.heap_size);
    memmgr_heap_disable_thread_trace(&thread);
}

[[noreturn]] void vesk_thread_catch() {
    vesk_crash("You are doing it wrong");
}

void thread_body(void* argument) {
    VeskThread& thread = checked(static_cast<VeskThread*>(argument));
    vesk_check(!thread_of(&thread.container) && thread.state == VeskThreadStateStarting);
    thread.container.local_storage[kThreadSlot] = &thread;
    set_state(thread, VeskThreadStateRunning);

    if (thread.heap_trace_enabled) memmgr_heap_enable_thread_trace(&thread);
    thread.ret = thread.callback(thread.context);
    vesk_check(!thread.is_service, "Service threads MUST NOT return");
    if (thread.heap_trace_enabled) report_heap_balance(thread);

    vesk_check(thread.state == VeskThreadStateRunning);
    vesk_thread_stdout_flush();
    set_state(thread, VeskThreadStateStopping);

    // A task cannot delete the stack that it stands on.
    vesk_thread_scrub_message_queue->put(&thread);
    kernel::suspend(thread.container);
    vesk_thread_catch();
}

void write_out(const VeskThreadStdout& output, std::string_view text) {
    if (output.write_callback) {
        output.write_callback(text.data(), text.size(), output.context);
    } else {
        vesk_log_tx(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

void flush(VeskThreadStdout& output) {
    if (output.buffer.empty()) return;
    write_out(output, output.buffer);
    output.buffer.clear();
}

} // namespace

void vesk_thread_init() {
    vesk_thread_scrub_message_queue = new vesk::Queue<VeskThread*>{8};
}

void vesk_thread_scrub() {
    for (;;) {
        const std::optional<VeskThread*> finished = vesk_thread_scrub_message_queue->get();
        vesk_check(finished);
        VeskThread& thread = **finished;
        kernel::destroy(thread.container);
        vesk_check(thread_of(&thread.container) == &thread);
        thread.container.local_storage[kThreadSlot] = nullptr;
        set_state(thread, VeskThreadStateStopped);
    }
}

VeskThread* vesk_thread_alloc() {
    return inherit_from_creator(new VeskThread);
}

VeskThread* vesk_thread_alloc_ex(const char* name, size_t stack_size, VeskThreadCallback callback,
                                 void* context) {
    VeskThread* const thread = vesk_thread_alloc();
    vesk_thread_set_name(thread, name);
    vesk_thread_set_stack_size(thread, stack_size);
    vesk_thread_set_callback(thread, callback);
    vesk_thread_set_context(thread, context);
    return thread;
}

VeskThread* vesk_thread_alloc_service(const char* name, size_t stack_size,
                                      VeskThreadCallback callback, void* context) {
    VeskThread* const thread =
        inherit_from_creator(new (memmgr_alloc_from_pool(sizeof(VeskThread))) VeskThread);
    thread->stack_buffer.reset(memmgr_alloc_from_pool(stack_size));
    thread->stack_size = stack_size;
    thread->is_service = true;
    thread->name = copy_of(name);
    thread->callback = callback;
    thread->context = context;
    return thread;
}

void vesk_thread_free(VeskThread* thread) {
    vesk_check(!stopped(thread).is_service);
    delete thread;
}

void vesk_thread_set_name(VeskThread* thread, const char* name) {
    stopped(thread).name = copy_of(name);
}

void vesk_thread_set_appid(VeskThread* thread, const char* appid) {
    stopped(thread).appid = copy_of(appid);
}

void vesk_thread_set_stack_size(VeskThread* thread, size_t stack_size) {
    vesk_check(!stopped(thread).is_service);
    vesk_check(stack_size > 0 && stack_size <= kMaxStackSize && stack_size % 4 == 0);
    thread->stack_buffer.reset();
    thread->stack_buffer.reset(memmgr_heap_alloc(stack_size));
    thread->stack_size = stack_size;
}

void vesk_thread_set_callback(VeskThread* thread, VeskThreadCallback callback) {
    stopped(thread).callback = callback;
}

void vesk_thread_set_context(VeskThread* thread, void* context) {
    stopped(thread).context = context;
}

void vesk_thread_set_priority(VeskThread* thread, VeskThreadPriority priority) {
    vesk_check(priority <= VeskThreadPriorityIsr);
    stopped(thread).priority = priority;
}

void vesk_thread_set_state_callback(VeskThread* thread, VeskThreadStateCallback callback) {
    stopped(thread).state_callback = callback;
}

void vesk_thread_set_state_context(VeskThread* thread, void* context) {
    stopped(thread).state_context = context;
}

void vesk_thread_enable_heap_trace(VeskThread* thread) {
    stopped(thread).heap_trace_enabled = true;
}

void vesk_thread_disable_heap_trace(VeskThread* thread) {
    stopped(thread).heap_trace_enabled = false;
}

void vesk_thread_set_signal_callback(VeskThread* thread, VeskThreadSignalCallback callback,
                                     void* context) {
    vesk_check(checked(thread).state == VeskThreadStateStopped ||
               thread == vesk_thread_get_current());
    const kernel::SchedulerLock both_or_neither;
    thread->signal_callback = callback;
    thread->signal_context = context;
}

VeskThreadSignalCallback vesk_thread_get_signal_callback(const VeskThread* thread) {
    return checked(thread).signal_callback;
}

bool vesk_thread_signal(const VeskThread* thread, uint32_t signal, void* arg) {
    return checked(thread).signal_callback &&
           thread->signal_callback(signal, arg, thread->signal_context);
}

void vesk_thread_start(VeskThread* thread) {
    vesk_check(stopped(thread).callback && thread->stack_size > 0);
    set_state(*thread, VeskThreadStateStarting);
    kernel::create(
        thread->container,
        {
            .name = thread->name ? thread->name->c_str() : "",
            .entry = thread_body,
            .argument = thread,
            .priority = thread->priority,
            .stack = {static_cast<std::byte*>(thread->stack_buffer.get()), thread->stack_size},
        });
}

bool vesk_thread_join(VeskThread* thread) {
    vesk_check(!checked(thread).is_service && thread != vesk_thread_get_current());
    while (thread->state != VeskThreadStateStopped) vesk_delay_tick(2);
    return true;
}

VeskThreadState vesk_thread_get_state(const VeskThread* thread) {
    return checked(thread).state;
}

int32_t vesk_thread_get_return_code(const VeskThread* thread) {
    vesk_check(checked(thread).state == VeskThreadStateStopped);
    return thread->ret;
}

VeskThreadId vesk_thread_get_id(VeskThread* thread) {
    return &checked(thread).container;
}

VeskThread* vesk_thread_get_current() {
    return thread_of(kernel::current());
}

VeskThreadId vesk_thread_get_current_id() {
    return kernel::current();
}

void vesk_thread_set_current_priority(VeskThreadPriority priority) {
    vesk_check(priority <= VeskThreadPriorityIsr);
    kernel::set_priority(priority);
}

VeskThreadPriority vesk_thread_get_current_priority() {
    return static_cast<VeskThreadPriority>(checked(kernel::current()).priority);
}

void vesk_thread_yield() {
    vesk_check(!vesk::in_interrupt());
    kernel::yield();
}

void vesk_thread_suspend(VeskThreadId thread_id) {
    kernel::suspend(task_of(thread_id));
}

const char* vesk_thread_get_name(VeskThreadId thread_id) {
    return thread_id && !vesk::in_interrupt() ? task_of(thread_id).name : nullptr;
}

const char* vesk_thread_get_appid(VeskThreadId thread_id) {
    if (!thread_id || vesk::in_interrupt()) return "system";
    const VeskThread* const thread = thread_of(&task_of(thread_id));
    if (!thread) return "system";
    return thread->appid ? thread->appid->c_str() : nullptr;
}

uint32_t vesk_thread_get_stack_space(VeskThreadId thread_id) {
    if (!thread_id || vesk::in_interrupt() || !task_of(thread_id).context) return 0;
    return static_cast<uint32_t>(platform::context::stack_watermark(task_of(thread_id).context));
}

void* vesk_thread_local_storage_pointer_get(VeskThreadId thread_id, size_t index) {
    return open_slot(thread_id, index);
}

void vesk_thread_local_storage_pointer_set(VeskThreadId thread_id, size_t index, void* value) {
    open_slot(thread_id, index) = value;
}

uint32_t vesk_thread_flags_set(VeskThreadId thread_id, uint32_t flags) {
    if (!thread_id || (flags & VeskFlagError)) return VeskFlagErrorParameter;
    return task_of(thread_id).flags.set(flags);
}

uint32_t vesk_thread_flags_wait(uint32_t flags, uint32_t options, VeskWait timeout) {
    if (vesk::in_interrupt()) return VeskFlagErrorISR;
    if (flags & VeskFlagError) return VeskFlagErrorParameter;

    const uint32_t clear_mask = options & VeskFlagNoClear ? 0 : flags;
    const vesk::Deadline deadline{timeout};
    uint32_t collected = 0;
    while (const auto value = kernel::current()->flags.wait(clear_mask, deadline.remaining())) {
        collected = (collected & flags) | *value;
        if (vesk::flags_satisfy(collected, flags, options)) return collected;
    }
    return vesk::flag_wait_failure(timeout);
}

void vesk_thread_set_stdout_callback(VeskThreadStdoutWriteCallback callback, void* context) {
    VeskThreadStdout& output = current().output;
    flush(output);
    output.write_callback = callback;
    output.context = context;
}

void vesk_thread_set_stdin_callback(VeskThreadStdinReadCallback callback, void* context) {
    current().input = {callback, context};
}

size_t vesk_thread_stdout_write(const char* data, size_t size) {
    VeskThreadStdout& output = current().output;
    if (!data || size == 0) {
        flush(output);
        return 0;
    }

    std::string_view text{data, size};
    if (text.back() == '\n') {
        flush(output);
        write_out(output, text);
        return size;
    }
    for (size_t end; (end = text.find('\n')) != text.npos; text.remove_prefix(end + 1)) {
        output.buffer += text.substr(0, end + 1);
        flush(output);
    }
    output.buffer += text;
    return size;
}

int32_t vesk_thread_stdout_flush() {
    flush(current().output);
    return 0;
}

size_t vesk_thread_stdin_read(char* buffer, size_t size, VeskWait timeout) {
    const VeskThreadStdin& input = current().input;
    return input.read_callback ? input.read_callback(buffer, size, timeout, input.context) : 0;
}

namespace vesk {
namespace {

int32_t run_body(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

} // namespace

Thread::Thread(const char* name, size_t stack_size, std::function<void()> body,
               VeskThreadPriority priority)
    : body_{std::move(body)}, thread_{vesk_thread_alloc_ex(name, stack_size, run_body, &body_)} {
    vesk_thread_set_priority(handle(), priority);
}

void start_detached(const char* name, size_t stack_size, std::function<void()> body) {
    // The body is destroyed in its own thread, where its captures may block.
    const auto run_once = [](void* context) {
        const std::unique_ptr<std::function<void()>> owned{
            static_cast<std::function<void()>*>(context)};
        return run_body(owned.get());
    };
    VeskThread* const thread =
        vesk_thread_alloc_ex(name, stack_size, run_once, new std::function{std::move(body)});
    vesk_thread_set_state_callback(thread, [](VeskThread* self, VeskThreadState state, void*) {
        if (state == VeskThreadStateStopped) vesk_thread_free(self);
    });
    vesk_thread_start(thread);
}

} // namespace vesk
