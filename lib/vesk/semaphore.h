/// A binary or counting semaphore. Interrupts may release it, and acquire it with a time-out of 0.
#pragma once

#include "lib/vesk/base.h"

struct VeskSemaphore;

VeskSemaphore* vesk_semaphore_alloc(uint32_t max_count, uint32_t initial_count);
void vesk_semaphore_free(VeskSemaphore* semaphore);
VeskStatus vesk_semaphore_acquire(VeskSemaphore* semaphore, VeskWait timeout);
VeskStatus vesk_semaphore_release(VeskSemaphore* semaphore);
uint32_t vesk_semaphore_get_count(VeskSemaphore* semaphore);
uint32_t vesk_semaphore_get_space(VeskSemaphore* semaphore);

namespace vesk {

class Semaphore {
public:
    Semaphore(uint32_t max_count, uint32_t initial_count)
        : semaphore_{vesk_semaphore_alloc(max_count, initial_count)} {}

    bool acquire(VeskWait timeout = VeskWaitForever) {
        return vesk_semaphore_acquire(handle(), timeout) == VeskStatusOk;
    }

    /// False if the count is at its maximum already.
    bool release() { return vesk_semaphore_release(handle()) == VeskStatusOk; }

    uint32_t count() const { return vesk_semaphore_get_count(handle()); }
    VeskSemaphore* handle() const { return semaphore_.get(); }

private:
    Owned<VeskSemaphore, vesk_semaphore_free> semaphore_;
};

} // namespace vesk
