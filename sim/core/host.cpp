#include "sim/core/host.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "sim/core/internal.h"
#include "sim/core/options.h"

namespace sim::host {
namespace {

/// A look at the host costs a system call, so looks are at least this far apart.
constexpr Time kPollInterval = 250_us;
/// Running ahead by this much saves sleeps that would be too short to be worth it.
constexpr Time kLead = 1_ms;
/// Waking costs more than the work, so with no peer about, events are served in batches.
constexpr Time kShortestNap = 16_ms;
/// A host that was too slow for longer than this is not made to catch up.
constexpr Time kMaxLag = 100_ms;

/// After a peer has stirred, `--speed max` gives it this much real time to go on...
constexpr Time kPeerPatience = 250_ms;
/// ...in which virtual time may run this far ahead, and then at this speed.
constexpr Time kPeerLead = 100_ms;
constexpr double kPeerSpeed = 2;

Time real_now() {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1_s + time.tv_nsec;
}

/// Virtual time as a straight line over real time.
struct Pace {
    Time real_origin = 0;
    Time virtual_origin = 0;
    double speed = 0;

    Time at(Time real) const {
        return virtual_origin + static_cast<Time>(static_cast<double>(real - real_origin) * speed);
    }

    /// The real time that must pass until `target` is reached.
    Time wait_for(Time target, Time real) const {
        if (target <= at(real)) return 0;
        if (speed == 0 || target == kNever) return kNever;
        return static_cast<Time>(std::min(static_cast<double>(target - at(real)) / speed, 1e18)) +
               1;
    }
};

std::vector<Source*> sources;
Pace pace;
Pace peer_pace;
Time hurry_end = 0;
Time next_poll = 0;

/// The real time to wait before virtual time may be `target`.
Time patience(Time target, Time real) {
    if (target <= hurry_end) return 0;
    const Time peer_time_left = peer_pace.real_origin + kPeerPatience - real;
    if (options().speed != kMaxSpeed) {
        const Time lag = pace.at(real) - now();
        if (lag < -2 * kLead || static_cast<double>(lag) > kMaxLag * std::max(pace.speed, 1.0)) {
            pace = {real, now(), pace.speed};
        }
        const Time wait =
            pace.wait_for(pace.speed > 0 && target != kNever ? target - kLead : target, real);
        return wait > 0 && peer_time_left <= 0 ? std::max(wait, kShortestNap) : wait;
    }
    if (target == kNever) return kNever;
    return peer_time_left > 0 ? std::min(peer_time_left, peer_pace.wait_for(target, real)) : 0;
}

/// Waits for the host, lets the time that this took pass (up to `target`), and serves the sources.
/// Returns whether any of them was ready.
bool serve(Time timeout, Time target) {
    static std::vector<pollfd> descriptors;
    static std::vector<size_t> ends;
    descriptors.clear();
    ends.clear();
    for (Source* source : sources) {
        source->prepare(descriptors);
        ends.push_back(descriptors.size());
    }

    const timespec limit{timeout / 1_s, timeout % 1_s};
    const bool ready = ppoll(descriptors.data(), descriptors.size(),
                             timeout == kNever ? nullptr : &limit, nullptr) > 0;
    // Nothing is due before `target`, so no model changes what it has just prepared.
    if (ready && timeout > 0 && options().speed != kMaxSpeed) {
        advance_to(std::min(target - 1, pace.at(real_now())));
    }

    for (size_t i = 0, begin = 0; i < std::min(ends.size(), sources.size()); begin = ends[i++]) {
        const auto own = std::span{descriptors}.subspan(begin, ends[i] - begin);
        if (sources[i]->is_peer() && std::ranges::any_of(own, &pollfd::revents)) {
            peer_pace = {real_now(), now() + kPeerLead, kPeerSpeed};
        }
        sources[i]->dispatch(own);
    }
    return ready;
}

} // namespace

Source::Source() {
    sources.push_back(this);
}

Source::~Source() {
    std::erase(sources, this);
}

void hurry_until(Time time) {
    hurry_end = std::max(hurry_end, time);
}

void set_speed(double speed) {
    options().speed = speed;
    pace = {real_now(), now(), speed};
}

void idle_until(Time target) {
    if (target >= next_poll && !sources.empty()) {
        if (now() < hurry_end) target = std::min(target, hurry_end);
        const Time timeout = patience(target, real_now());
        const bool stirred = serve(timeout, target);
        next_poll = now() + kPollInterval;
        // What has come may have raised an interrupt or started an earlier event.
        if (stirred || next_event() < target || (timeout > 0 && patience(target, real_now()) > 0)) {
            return;
        }
    }
    advance_to(target);
}

void keep_up() {
    if (now() < next_poll + kPollInterval || sources.empty()) return;
    for (bool ahead = true; ahead && !stop_requested();) {
        const Time timeout = patience(now(), real_now());
        serve(timeout, now());
        ahead = timeout > 0;
    }
    next_poll = now() + kPollInterval;
}

} // namespace sim::host
