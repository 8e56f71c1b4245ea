#include <new>

#include "lib/kernel/kernel.h"
#include "lib/kernel/timer_task.h"
#include "platform/nvic.h"
#include "platform/systick.h"

namespace kernel {
namespace {

constexpr uint8_t kLeastUrgentLevel = 15;

// The running task stays at the front of its ready list.
constinit std::array<List<Task>, kPriorityCount> ready;
constinit uint32_t ready_priorities = 0;
constinit List<Task> timeouts;
constinit List<Task> tasks;

Task* current_task = nullptr;
Task* idle_task = nullptr;
bool started = false;
Tick ticks = 0;
uint32_t switched_in_at = 0;
uint32_t scheduler_locks = 0;
bool switch_deferred = false;

Task& most_urgent() {
    return *ready[31 - __builtin_clz(ready_priorities)].front();
}

void reschedule() {
    if (started && &most_urgent() != current_task) platform::cpu::request_context_switch();
}

void enqueue_ready(Task& task) {
    task.state = TaskState::Ready;
    ready[task.priority].push_back(task.queue_node);
    ready_priorities |= uint32_t{1} << task.priority;
}

void dequeue(Task& task, TaskState state) {
    task.state = state;
    task.waiting_on = nullptr;
    task.queue_node.unlink();
    task.timeout_node.unlink();
    if (ready[task.priority].empty()) ready_priorities &= ~(uint32_t{1} << task.priority);
}

void make_ready(Task& task) {
    dequeue(task, TaskState::Ready);
    enqueue_ready(task);
    reschedule();
}

Tick ticks_until_wake(const Task& task) {
    return task.wake_tick - ticks;
}

int urgency_order(const Task& task) {
    return -task.priority;
}

void advance(Tick elapsed) {
    while (!timeouts.empty() && ticks_until_wake(*timeouts.front()) <= elapsed) {
        make_ready(*timeouts.front());
    }
    ticks += elapsed;
}

void end_turn() {
    if (current_task->state == TaskState::Ready) make_ready(*current_task);
}

void idle(void*) {
    for (;;) {
        platform::cpu::disable_interrupts();
        hook::sleep(timeouts.empty() ? kForever : ticks_until_wake(*timeouts.front()));
        // The interrupt that ended the sleep must already see the right time.
        advance(platform::systick::take_elapsed());
        platform::cpu::enable_interrupts();
    }
}

Task& create_own(const char* name, void (*entry)(void*), uint8_t priority, size_t stack_size) {
    Task& task = *new (hook::allocate(sizeof(Task))) Task;
    auto* const stack = static_cast<std::byte*>(hook::allocate(stack_size));
    create(task, {name, entry, nullptr, priority, {stack, stack_size}});
    return task;
}

} // namespace

SchedulerLock::SchedulerLock() {
    ++scheduler_locks;
    asm volatile("" ::: "memory");
}

SchedulerLock::~SchedulerLock() {
    asm volatile("" ::: "memory");
    --scheduler_locks;
    asm volatile("" ::: "memory");
    if (scheduler_locks == 0 && switch_deferred) platform::cpu::request_context_switch();
}

Tick WaitList::sleep(const Critical& section, Tick timeout) {
    require(started && section.outermost() && scheduler_locks == 0 &&
            platform::cpu::active_exception() == 0 && !platform::cpu::interrupts_disabled());

    Task& task = *current_task;
    const Tick start = ticks;
    dequeue(task, TaskState::Blocked);
    task.waiting_on = this;
    tasks_.insert_sorted(task.queue_node, urgency_order);
    if (timeout != kForever) {
        task.wake_tick = start + timeout;
        timeouts.insert_sorted(task.timeout_node, ticks_until_wake);
    }

    platform::cpu::request_context_switch();
    platform::cpu::set_base_priority(0);
    platform::cpu::set_base_priority(kMaskLevel);

    if (timeout == kForever) return kForever;
    return ticks - start < timeout ? timeout - (ticks - start) : 0;
}

Task* WaitList::wake_one() {
    Task* const task = tasks_.front();
    if (task) make_ready(*task);
    return task;
}

void WaitList::wake_all() {
    while (!empty()) wake_one();
}

void start() {
    idle_task = &create_own("(-_-)", idle, 0, 512);
    create_own("TimersSrv", run_timer_task, 2, 1024);

    const Critical section;
    platform::nvic::set_level(platform::nvic::kPendSv, kLeastUrgentLevel);
    platform::nvic::set_level(platform::nvic::kSysTick, kLeastUrgentLevel);
    ticks = platform::systick::start();
    switched_in_at = platform::cpu::cycle_count();
    started = true;
    platform::cpu::request_context_switch();
}

bool running() {
    return started;
}

void create(Task& task, const TaskConfig& config) {
    require(task.state == TaskState::Deleted && config.priority < kPriorityCount);
    new (&task) Task{
        .name = config.name,
        .stack = config.stack,
        .context = platform::context::create(config.stack, config.entry, config.argument),
        .priority = config.priority,
        .base_priority = config.priority,
    };

    const Critical section;
    tasks.push_back(task.all_node);
    make_ready(task);
    if (!started) current_task = &most_urgent();
}

void destroy(Task& task) {
    const Critical section;
    require(&task != current_task && task.state != TaskState::Deleted);
    dequeue(task, TaskState::Deleted);
    task.all_node.unlink();
    platform::context::destroy(task.context);
    task.context = nullptr;
}

void suspend(Task& task) {
    const Critical section;
    dequeue(task, TaskState::Suspended);
    reschedule();
}

Task* current() {
    return current_task;
}

bool is_idle_task(const Task* task) {
    return task == idle_task;
}

void set_priority(uint8_t priority) {
    const Critical section;
    require(priority < kPriorityCount);
    Task& task = *current_task;
    const bool inherited = task.priority != task.base_priority;
    task.base_priority = priority;
    if (!inherited || priority > task.priority) set_effective_priority(task, priority);
}

void set_effective_priority(Task& task, uint8_t priority) {
    if (task.priority == priority) return;
    if (task.state == TaskState::Ready) {
        dequeue(task, TaskState::Ready);
        task.priority = priority;
        make_ready(task);
        return;
    }
    task.priority = priority;
    if (task.waiting_on) {
        task.queue_node.unlink();
        task.waiting_on->tasks_.insert_sorted(task.queue_node, urgency_order);
    }
}

void yield() {
    const Critical section;
    if (started) end_turn();
}

void delay(Tick duration) {
    const Critical section;
    WaitList nobody_wakes;
    nobody_wakes.wait_until(section, duration, [] { return false; });
}

Tick tick_count() {
    // One word needs no lock. But a task that spins on the count must let a simulated clock move.
    platform::cpu::cycle_count();
    return ticks;
}

const List<Task>& all_tasks() {
    return tasks;
}

uint32_t update_run_time() {
    const uint32_t cycles = platform::cpu::cycle_count();
    current_task->run_time += cycles - switched_in_at;
    switched_in_at = cycles;
    return cycles;
}

void on_tick() {
    const Critical section;
    const Tick elapsed = platform::systick::take_elapsed();
    advance(elapsed);
    if (elapsed > 0) end_turn();
}

void on_switch() {
    const Critical section;
    switch_deferred = scheduler_locks > 0;
    if (switch_deferred) return;

    update_run_time();
    current_task = &most_urgent();
    hook::task_switched_in(*current_task);
    platform::context::select(current_task->context);
}

} // namespace kernel
