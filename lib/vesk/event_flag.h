/// 24 flag bits that threads wait for. A set or clear from an interrupt is carried out later by
/// the kernel's timer task, which runs at priority 2; where that is too slow, use a semaphore.
#pragma once

#include "lib/vesk/base.h"

struct VeskEventFlag;

VeskEventFlag* vesk_event_flag_alloc();
void vesk_event_flag_free(VeskEventFlag* flag);

/// Returns the word after the waiters that it woke have cleared their bits.
uint32_t vesk_event_flag_set(VeskEventFlag* flag, uint32_t flags);

/// Returns the word before clearing.
uint32_t vesk_event_flag_clear(VeskEventFlag* flag, uint32_t flags);
uint32_t vesk_event_flag_get(VeskEventFlag* flag);

/// Returns the word that met the condition, or a value with the `VeskFlagError` bit.
uint32_t vesk_event_flag_wait(VeskEventFlag* flag, uint32_t flags, uint32_t options,
                              VeskWait timeout);

namespace vesk {

class EventFlag {
public:
    uint32_t set(uint32_t flags) { return vesk_event_flag_set(handle(), flags); }
    uint32_t clear(uint32_t flags) { return vesk_event_flag_clear(handle(), flags); }
    uint32_t get() const { return vesk_event_flag_get(handle()); }

    /// Returns those of `flags` that were set, or 0 if the time ran out.
    uint32_t wait(uint32_t flags, uint32_t options = VeskFlagWaitAny,
                  VeskWait timeout = VeskWaitForever) {
        const uint32_t word = vesk_event_flag_wait(handle(), flags, options, timeout);
        return word & VeskFlagError ? 0 : word & flags;
    }

    VeskEventFlag* handle() const { return flag_.get(); }

private:
    Owned<VeskEventFlag, vesk_event_flag_free> flag_{vesk_event_flag_alloc()};
};

} // namespace vesk
