/*
 * Wraps the kernel's software timer in plain functions over an opaque pointer. Freeing combines
 * the others: stop, flush, then delete, so that no callback still runs on a deleted timer.
 */
#include "lib/kernel/timer_task.h"
#include "lib/vesk/internal.h"

struct VeskTimer : kernel::SoftwareTimer {
    using SoftwareTimer::SoftwareTimer;
};

VeskTimer* vesk_timer_alloc(VeskTimerCallback callback, VeskTimerType type, void* context) {
    vesk_check(callback && !vesk_kernel_is_irq_or_masked());
    return new VeskTimer{callback, context, type == VeskTimerTypePeriodic};
}

void vesk_timer_free(VeskTimer* timer) {
    vesk_timer_stop(timer);
    vesk_timer_flush();
    delete timer;
}

VeskStatus vesk_timer_start(VeskTimer* timer, uint32_t ticks) {
    vesk_check(timer && ticks != VeskWaitForever && !vesk_kernel_is_irq_or_masked());
    return timer->start(ticks) ? VeskStatusOk : VeskStatusErrorResource;
}

VeskStatus vesk_timer_stop(VeskTimer* timer) {
    vesk_check(timer && !vesk_kernel_is_irq_or_masked());
    vesk_check(timer->stop());
    return VeskStatusOk;
}

void vesk_timer_flush() {
    kernel::Notification done;
    const auto notify = [](void* object, uint32_t bits) {
        static_cast<kernel::Notification*>(object)->set(bits);
    };
    // `done` lives on this stack, so the wait has no time-out: returning early would leave the
    // deferred call with a dangling pointer.
    vesk_check(kernel::defer({notify, &done, 1}, kernel::kForever));
    done.wait(0, kernel::kForever);
}
