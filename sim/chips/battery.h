/// A lithium-ion cell of 3000 mAh.
#pragma once

#include "sim/core/clock.h"

namespace sim {

struct Battery {
    /// Goes a little below 0 before the cell's protection cuts in.
    double percent = 80;

    /// The voltage at the terminals; a positive current charges.
    double millivolts(double milliamps) const;
    /// The most that the cell takes without passing 4.2 V.
    double accepted_milliamps() const;
    void pass(double milliamps, Time duration);

    bool full() const { return percent >= 100; }
    bool exhausted() const { return percent <= -1; }
};

} // namespace sim
