/// Where virtual time meets real time: pacing, and the one place that waits for the host.
#pragma once

#include <poll.h>

#include <span>
#include <vector>

#include "sim/core/clock.h"

namespace sim::host {

/// Owns host file descriptors. It is polled for as long as it exists, on the board's thread,
/// whenever the board idles and at least once in each virtual millisecond.
class Source {
public:
    Source();
    virtual ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    /// Appends the descriptors to wait for. Leave out those that cannot be served now, or the
    /// board never gets to sleep.
    virtual void prepare(std::vector<pollfd>& descriptors) = 0;

    /// Gets the same descriptors back, in order, even if none of them is ready.
    virtual void dispatch(std::span<const pollfd> descriptors) = 0;

    /// Whether activity here is a network peer's. At `--speed max` time runs slowly for a moment
    /// afterwards, or the device's time-outs would expire before any real program can answer.
    virtual bool is_peer() const { return true; }
};

/// Runs as fast as possible, whatever the speed, until virtual `time`.
void hurry_until(Time time);

void set_speed(double speed);

/// For the processor model. Waits until virtual time may reach `target`, or until something has
/// come from the host, and moves the clock.
void idle_until(Time target);

/// For the processor model. Serves the host while the firmware is busy, if that is due.
void keep_up();

} // namespace sim::host
