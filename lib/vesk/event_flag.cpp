#include "lib/kernel/timer_task.h"
#include "lib/vesk/internal.h"

using vesk::checked;

namespace {

constexpr uint32_t kAllFlags = 0x00FFFFFF;

/// Lives on the waiting thread's stack. The setter decides for it, so one set satisfies every
/// waiter even if the first of them clears the bits.
struct Waiter {
    uint32_t flags;
    uint32_t options;
    std::optional<uint32_t> result;
    kernel::WaitList thread;
    kernel::ListNode<Waiter> node{this};

    /// Returns the bits to clear.
    uint32_t offer(uint32_t word) {
        if (!vesk::flags_satisfy(word, flags, options)) return 0;
        result = word;
        node.unlink();
        thread.wake_one();
        return options & VeskFlagNoClear ? 0 : flags;
    }
};

} // namespace

struct VeskEventFlag {
    uint32_t word = 0;
    kernel::List<Waiter> waiters;
    VeskEventLoopLink event_loop_link;

    bool readable() const { return word != 0; }
    bool writable() const { return word != kAllFlags; }
};

const VeskEventLoopContract vesk_event_flag_event_loop_contract =
    vesk::contract_of<VeskEventFlag>();

namespace {

/// Walking the waiters takes unbounded time, so an interrupt leaves the change to the timer task.
template <uint32_t (*Change)(VeskEventFlag*, uint32_t)>
bool defer(VeskEventFlag* flag, uint32_t flags) {
    const auto apply = [](void* object, uint32_t value) {
        Change(static_cast<VeskEventFlag*>(object), value);
    };
    return kernel::defer({apply, flag, flags}, 0);
}

} // namespace

VeskEventFlag* vesk_event_flag_alloc() {
    vesk_check(!vesk::in_interrupt());
    return new VeskEventFlag;
}

void vesk_event_flag_free(VeskEventFlag* flag) {
    vesk_check(!vesk::in_interrupt());
    delete &checked(flag);
}

uint32_t vesk_event_flag_set(VeskEventFlag* flag, uint32_t flags) {
    vesk_check(flag && flags <= kAllFlags);
    if (vesk::in_interrupt()) {
        return defer<vesk_event_flag_set>(flag, flags) ? flags : VeskFlagErrorResource;
    }

    const kernel::Critical section;
    flag->word |= flags;
    uint32_t taken = 0;
    flag->waiters.for_each([&](Waiter& waiter) { taken |= waiter.offer(flag->word); });
    flag->word &= ~taken;
    if (flag->word & flags) {
        vesk_event_loop_link_notify(&flag->event_loop_link, VeskEventLoopEventIn);
    }
    return flag->word;
}

uint32_t vesk_event_flag_clear(VeskEventFlag* flag, uint32_t flags) {
    vesk_check(flag && flags <= kAllFlags);
    const kernel::Critical section;
    const uint32_t before = flag->word;
    if (vesk::in_interrupt()) {
        return defer<vesk_event_flag_clear>(flag, flags) ? before : VeskFlagErrorResource;
    }

    flag->word &= ~flags;
    if (before & flags) vesk_event_loop_link_notify(&flag->event_loop_link, VeskEventLoopEventOut);
    return before;
}

uint32_t vesk_event_flag_get(VeskEventFlag* flag) {
    const kernel::Critical section;
    return checked(flag).word;
}

uint32_t vesk_event_flag_wait(VeskEventFlag* flag, uint32_t flags, uint32_t options,
                              VeskWait timeout) {
    vesk_check(flag && flags <= kAllFlags && !vesk::in_interrupt());

    const kernel::Critical section;
    Waiter waiter{flags, options};
    flag->waiters.push_back(waiter.node);
    flag->word &= ~waiter.offer(flag->word);
    waiter.thread.wait_until(section, timeout, [&] { return waiter.result.has_value(); });
    waiter.node.unlink();
    if (!waiter.result) return vesk::flag_wait_failure(timeout);

    vesk_event_loop_link_notify(&flag->event_loop_link, VeskEventLoopEventOut);
    return *waiter.result;
}
