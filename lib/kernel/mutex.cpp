#include "lib/kernel/kernel.h"

namespace kernel {

bool Mutex::acquire(Tick timeout) {
    const Critical section;
    Task* const task = current();
    if (depth_ == 0) {
        give_to(task);
        return true;
    }
    if (recursive_ && holder_ == task) {
        ++depth_;
        return true;
    }
    if (timeout == 0) return false;

    if (holder_ && holder_->priority < task->priority) {
        set_effective_priority(*holder_, task->priority);
    }
    const bool own_deadlock = holder_ == task;
    return waiters_.wait_until(section, timeout, [&] { return holder_ == task && !own_deadlock; });
}

bool Mutex::release() {
    const Critical section;
    Task* const task = current();
    if (depth_ == 0 || holder_ != task) return false;
    if (--depth_ > 0) return true;

    holder_ = nullptr;
    // Which mutex lent the priority is not tracked, so it is kept until the last one goes.
    if (task && --task->mutexes_held == 0) set_effective_priority(*task, task->base_priority);
    if (Task* const next = waiters_.wake_one()) give_to(next);
    return true;
}

/// `task` is null in `main`, before any task exists.
void Mutex::give_to(Task* task) {
    holder_ = task;
    depth_ = 1;
    if (task) ++task->mutexes_held;
}

} // namespace kernel
