/// For unit tests: the board's switches, and probes that record its wires for the rest of the test.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/clock.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/i2c.h"

namespace test {

/// Flips the panel's switches, as in `set("usb=0&lux=50")`, without waiting for them to settle.
void set(std::string_view switches);

template <class T>
class Probe {
public:
    /// What has been seen since the last call.
    std::vector<T> take() const { return std::exchange(*seen_, {}); }

protected:
    /// Shared with the listener, which the board keeps for longer than the probe lives.
    std::shared_ptr<std::vector<T>> seen_ = std::make_shared<std::vector<T>>();
};

/// Transactions such as "S D6 01 03 48 P".
struct I2cProbe : Probe<std::string> {
    I2cProbe() {
        sim::on_i2c_transaction(
            [seen = seen_](std::string_view line) { seen->emplace_back(line); });
    }
};

struct Edge {
    sim::Time at;
    bool high;
};

struct PinProbe : Probe<Edge> {
    explicit PinProbe(std::string_view name) {
        sim::pin(name).on_change([seen = seen_](bool high) {
            seen->push_back({sim::now(), high});
        });
    }
};

/// The virtual time that `action` takes.
template <class Action>
sim::Time time_of(Action action) {
    const sim::Time start = sim::now();
    action();
    return sim::now() - start;
}

} // namespace test
