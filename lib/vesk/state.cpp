/*
 * Holds one value of `item_size` bytes and a list of callbacks, both guarded by one mutex. A
 * change runs through acquire, an edit in place and release, which calls the subscribers before it
 * unlocks; set is the same path with a copy in the middle. Subscribing takes the lock too, so no
 * change slips in between reading the value and joining the list.
 */
#include <cstring>

#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskStateSub {
    VeskState* state;
    VeskStateCallback callback;
    void* context;
    kernel::ListNode<VeskStateSub> node{this};
};

struct VeskState {
    size_t item_size;
    std::unique_ptr<std::byte[]> item;
    vesk::Mutex mutex{VeskMutexTypeNormal};
    /// Oldest first.
    kernel::List<VeskStateSub> sub_list;
};

namespace {

/// Only a deadlock, such as a subscriber that touches its own state, holds the lock this long.
constexpr VeskWait kLockTimeout = 5000;

vesk::Lock lock(VeskState* state) {
    return vesk::Lock{checked(state).mutex, kLockTimeout};
}

// The caller must hold the state's lock, because release walks this list under it.
VeskStateSub* append_subscription(VeskState* state, VeskStateCallback callback, void* context) {
    vesk_check(callback);
    auto* const sub = new VeskStateSub{state, callback, context};
    state->sub_list.push_back(sub->node);
    return sub;
}

} // namespace

VeskState* vesk_state_alloc(size_t item_size) {
    vesk_check(item_size > 0);
    return new VeskState{item_size, std::make_unique<std::byte[]>(item_size)};
}

void vesk_state_set(VeskState* state, const void* item) {
    vesk_check(item);
    void* const value = vesk_state_acquire(state);
    std::memcpy(value, item, state->item_size);
    vesk_state_release(state);
}

void vesk_state_get(VeskState* state, void* item_out) {
    vesk_check(item_out);
    const auto held = lock(state);
    std::memcpy(item_out, state->item.get(), state->item_size);
}

void* vesk_state_acquire(VeskState* state) {
    vesk_check(checked(state).mutex.acquire(kLockTimeout));
    return state->item.get();
}

void vesk_state_release(VeskState* state) {
    // Only the thread that acquired may release; the check comes before any subscriber sees the
    // value.
    vesk_check(checked(state).mutex.owner() == vesk_thread_get_current_id());
    state->sub_list.for_each(
        [state](const VeskStateSub& sub) { sub.callback(state->item.get(), sub.context); });
    state->mutex.release();
}

VeskStateSub* vesk_state_subscribe(VeskState* state, VeskStateCallback callback, void* context) {
    const auto held = lock(state);
    VeskStateSub* const sub = append_subscription(state, callback, context);
    // Still under the lock, so this first call comes before the one for any later change.
    callback(state->item.get(), context);
    return sub;
}

VeskStateSub* vesk_state_get_subscribe(VeskState* state, void* item_out, VeskStateCallback callback,
                                       void* context) {
    const auto held = lock(state);
    if (item_out) std::memcpy(item_out, state->item.get(), state->item_size);
    return append_subscription(state, callback, context);
}

void vesk_state_unsubscribe(VeskStateSub* sub) {
    // Waits out a notification running in another thread, so the callback is not called after this
    // returns. The guard holds the state's mutex, not `sub`, which may therefore be deleted before
    // the guard ends.
    const auto held = lock(checked(sub).state);
    sub->node.unlink();
    delete sub;
}
