/*
 * Keeps a count between 0 and `max_count`: acquiring takes one unit, releasing gives one back.
 * Both change it inside a critical section, and an acquire that finds nothing sleeps on the wait
 * list that a release wakes. Each also tells the event loop link about the other direction, since
 * a release makes the semaphore readable and an acquire makes it writable.
 */
#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskSemaphore {
    uint32_t max_count;
    uint32_t count;
    kernel::WaitList waiters;
    VeskEventLoopLink event_loop_link;

    bool readable() const { return count > 0; }
    bool writable() const { return count < max_count; }
};

const VeskEventLoopContract vesk_semaphore_event_loop_contract = vesk::contract_of<VeskSemaphore>();

VeskSemaphore* vesk_semaphore_alloc(uint32_t max_count, uint32_t initial_count) {
    vesk_check(!vesk::in_interrupt() && max_count > 0 && initial_count <= max_count);
    return new VeskSemaphore{max_count, initial_count};
}

void vesk_semaphore_free(VeskSemaphore* semaphore) {
    vesk_check(!vesk::in_interrupt());
    delete &checked(semaphore);
}

VeskStatus vesk_semaphore_acquire(VeskSemaphore* semaphore, VeskWait timeout) {
    vesk_check(semaphore);
    if (timeout != 0 && vesk::in_interrupt()) return VeskStatusErrorParameter;

    const kernel::Critical section;
    if (!semaphore->waiters.wait_until(section, timeout, [=] { return semaphore->readable(); })) {
        return vesk::wait_failure(timeout);
    }
    // `readable()` held inside this same section, so the count cannot wrap below 0.
    --semaphore->count;
    vesk_event_loop_link_notify(&semaphore->event_loop_link, VeskEventLoopEventOut);
    return VeskStatusOk;
}

VeskStatus vesk_semaphore_release(VeskSemaphore* semaphore) {
    const kernel::Critical section;
    if (!checked(semaphore).writable()) return VeskStatusErrorResource;
    ++semaphore->count;
    // One unit was added, so one waiter is enough.
    semaphore->waiters.wake_one();
    vesk_event_loop_link_notify(&semaphore->event_loop_link, VeskEventLoopEventIn);
    return VeskStatusOk;
}

uint32_t vesk_semaphore_get_count(VeskSemaphore* semaphore) {
    const kernel::Critical section;
    return checked(semaphore).count;
}

uint32_t vesk_semaphore_get_space(VeskSemaphore* semaphore) {
    // `max_count` is not changed after allocation, so it is read outside the section.
    return checked(semaphore).max_count - vesk_semaphore_get_count(semaphore);
}
