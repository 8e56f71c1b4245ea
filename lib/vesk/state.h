/// An observable value. Subscribers are called oldest first, in the thread that changed it and
/// under its lock, so a callback must not use the same state. Waiting 5 s for the lock is fatal.
#pragma once

#include <type_traits>

#include "lib/vesk/base.h"

struct VeskState;
struct VeskStateSub;

using VeskStateCallback = void (*)(const void* item, void* context);

/// The value starts as zeros. States live for the rest of the run.
VeskState* vesk_state_alloc(size_t item_size);
void vesk_state_set(VeskState* state, const void* item);
void vesk_state_get(VeskState* state, void* item_out);

/// Locks the value for editing in place; the release notifies.
void* vesk_state_acquire(VeskState* state);
void vesk_state_release(VeskState* state);

/// Calls back at once with the current value.
VeskStateSub* vesk_state_subscribe(VeskState* state, VeskStateCallback callback, void* context);

/// Does not call back at once, but copies the current value to `item_out` unless that is null.
VeskStateSub* vesk_state_get_subscribe(VeskState* state, void* item_out, VeskStateCallback callback,
                                       void* context);
void vesk_state_unsubscribe(VeskStateSub* sub);

namespace vesk {

template <class T>
T value_of(VeskState* state) {
    T value;
    vesk_state_get(state, &value);
    return value;
}

enum class Observe { CurrentAndChanges, ChangesOnly };

/// Calls `handler(const T&)` whenever the value is set.
template <class T, class Handler>
Subscription observe(VeskState* state, Handler handler, Observe what = Observe::CurrentAndChanges) {
    struct Link : Subscription::Link {
        Link(VeskState* state, Handler action, Observe what)
            : action{std::move(action)}, sub{what == Observe::ChangesOnly
                                                 ? vesk_state_get_subscribe(state, nullptr, deliver,
                                                                            this)
                                                 : vesk_state_subscribe(state, deliver, this)} {}
        ~Link() override { vesk_state_unsubscribe(sub); }

        static void deliver(const void* item, void* self) {
            static_cast<Link*>(self)->action(*static_cast<const T*>(item));
        }

        Handler action;
        VeskStateSub* sub;
    };
    return Subscription{std::make_unique<Link>(state, std::move(handler), what)};
}

/// The owner's side of a state.
template <class T>
class State : Pinned {
    static_assert(std::is_trivially_copyable_v<T>, "the value is copied as bytes");

public:
    explicit State(const T& initial = {}) { set(initial); }

    T get() const { return value_of<T>(state_); }
    void set(const T& value) { vesk_state_set(state_, &value); }

    /// Runs `change(T&)` under the lock, then notifies.
    template <class Change>
    void edit(Change&& change) {
        change(*static_cast<T*>(vesk_state_acquire(state_)));
        vesk_state_release(state_);
    }

    VeskState* handle() const { return state_; }

private:
    VeskState* state_ = vesk_state_alloc(sizeof(T));
};

} // namespace vesk
