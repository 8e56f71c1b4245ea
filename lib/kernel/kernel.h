/// A pre-emptive priority scheduler for one core, with only what the `vesk` runtime needs.
///
/// The most urgent ready task runs; tasks of equal priority take turns at each tick. All of the
/// kernel's data is guarded by `Critical`. A task that is woken inside a critical section or an
/// interrupt runs when the outermost one ends. The kernel allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "lib/kernel/list.h"
#include "platform/context.h"
#include "platform/cpu.h"

namespace kernel {

using Tick = uint32_t;
constexpr Tick kForever = 0xFFFFFFFF;

constexpr uint8_t kPriorityCount = 32;

/// Interrupts of this level and less urgent ones may call the kernel, and are masked by it.
constexpr uint8_t kMaskLevel = 5;

/// Masks the interrupts that may call the kernel. Any context; nests.
class [[nodiscard]] Critical {
public:
    Critical() : previous_{platform::cpu::set_base_priority(kMaskLevel)} {}
    ~Critical() { platform::cpu::set_base_priority(previous_); }
    Critical(const Critical&) = delete;
    Critical& operator=(const Critical&) = delete;

    bool outermost() const { return previous_ == 0; }

private:
    uint8_t previous_;
};

/// Keeps the calling task on the processor, with interrupts enabled. Nests; must not block.
class [[nodiscard]] SchedulerLock {
public:
    SchedulerLock();
    ~SchedulerLock();
    SchedulerLock(const SchedulerLock&) = delete;
    SchedulerLock& operator=(const SchedulerLock&) = delete;
};

struct Task;

/// The tasks that wait for one condition, most urgent first. Use it inside a critical section.
class WaitList {
public:
    /// Blocks the calling task until `condition()` holds, and returns false if it still does not
    /// after `timeout`. The section is given up while the task sleeps.
    template <class Condition>
    bool wait_until(const Critical& section, Tick timeout, Condition condition) {
        while (!condition()) {
            if (timeout == 0) return false;
            timeout = sleep(section, timeout);
        }
        return true;
    }

    /// Returns the task that was woken, if any.
    Task* wake_one();
    void wake_all();
    bool empty() const { return tasks_.empty(); }

private:
    friend void set_effective_priority(Task&, uint8_t);

    /// Returns what is left of the time-out.
    Tick sleep(const Critical& section, Tick timeout);

    List<Task> tasks_;
};

/// A word of bits that others set and one task waits for. "Pending" is apart from the value: it
/// says that a set has come since the last wait.
class Notification {
public:
    /// Any context. Returns the new value.
    uint32_t set(uint32_t bits);

    /// Returns the value, and then clears `clear_mask` in it.
    std::optional<uint32_t> wait(uint32_t clear_mask, Tick timeout);

    void reset();

private:
    uint32_t value_ = 0;
    bool pending_ = false;
    WaitList waiter_;
};

enum class TaskState : uint8_t { Running, Ready, Blocked, Suspended, Deleted, Invalid };

struct TaskConfig {
    /// Must outlive the task.
    const char* name;
    void (*entry)(void* argument);
    void* argument;
    uint8_t priority;
    std::span<std::byte> stack;
};

/// A task control block. Its owner provides the memory; only the kernel changes the fields, other
/// than the notifications and the local storage.
struct Task {
    const char* name = "";
    std::span<std::byte> stack;
    platform::context::Context* context = nullptr;
    TaskState state = TaskState::Deleted;

    /// Above `base_priority` while it holds a mutex that a more urgent task waits for.
    uint8_t priority = 0;
    uint8_t base_priority = 0;
    uint8_t mutexes_held = 0;

    /// In a ready list or in `waiting_on`.
    ListNode<Task> queue_node{this};
    WaitList* waiting_on = nullptr;
    ListNode<Task> timeout_node{this};
    Tick wake_tick = 0;
    ListNode<Task> all_node{this};

    /// Processor cycles; wraps.
    uint32_t run_time = 0;

    Notification flags;
    Notification events;
    std::array<void*, 2> local_storage{};
};

/// A mutex with priority inheritance. It passes straight to the most urgent waiter.
class Mutex {
public:
    explicit Mutex(bool recursive) : recursive_{recursive} {}

    bool acquire(Tick timeout);
    /// False unless the calling task holds it.
    bool release();
    Task* holder() const { return holder_; }

private:
    void give_to(Task* task);

    bool recursive_;
    uint32_t depth_ = 0;
    Task* holder_ = nullptr;
    WaitList waiters_;
};

/// Creates the idle and timer tasks and runs the most urgent task.
void start();
bool running();

void create(Task& task, const TaskConfig& config);
/// Not the calling task. The block may be used again afterwards.
void destroy(Task& task);
void suspend(Task& task);

/// Before `start`, the most urgent task created so far, or null.
Task* current();
bool is_idle_task(const Task* task);
void set_priority(uint8_t priority);
/// For `Mutex`, inside a critical section.
void set_effective_priority(Task& task, uint8_t priority);

void yield();
void delay(Tick ticks);
Tick tick_count();

/// Every task that exists. Hold a `SchedulerLock`.
const List<Task>& all_tasks();
/// Brings the calling task's `run_time` up to date, and returns the cycle counter.
uint32_t update_run_time();

/// The handlers of the system tick and of PendSV.
void on_tick();
void on_switch();

/// What the kernel needs of the system around it.
namespace hook {

/// Memory for the kernel's own two tasks, which is never given back.
void* allocate(size_t size);

/// Called with interrupts disabled. Returns when one is pending, after `ticks` at the latest.
void sleep(Tick ticks);

void task_switched_in(const Task& task);

[[noreturn]] void assertion_failed();

} // namespace hook

inline void require(bool condition) {
    if (!condition) hook::assertion_failed();
}

} // namespace kernel
