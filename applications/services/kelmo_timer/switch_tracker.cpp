/*
 * Compares each report with the request under way: a match is an echo and lets the latest wish go
 * out, and other changes between known states are commands.
 */
#include "applications/services/kelmo_timer/switch_tracker.h"

namespace {

/// After this a request counts as lost, so that it cannot swallow a later command.
constexpr uint32_t kEchoTimeoutMs = 5000;

} // namespace

bool SwitchTracker::is_waiting(uint32_t now) const {
    // Unsigned subtraction holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    return request_ && now - request_->sent_at < kEchoTimeoutMs;
}

void SwitchTracker::want(MatterSwitchState state, uint32_t now) {
    wanted_ = state;
    if (state != reported_ && !is_waiting(now) && send_(state)) request_ = {state, now};
}

bool SwitchTracker::report(MatterSwitchState state, uint32_t now) {
    const MatterSwitchState previous = std::exchange(reported_, state);
    if (is_waiting(now) && request_->state == state) {
        request_.reset();
        want(wanted_, now);
        return false;
    }
    return state != previous && previous != MatterSwitchStateUnknown &&
           state != MatterSwitchStateUnknown;
}
