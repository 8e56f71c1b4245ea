/*
 * Holds whether the cable is plugged in and the voltage on it, and tells the listeners when the
 * plug state flips.
 */
#include "sim/chips/usb_cable.h"

#include <vector>

#include "sim/core/panel.h"
#include "sim/core/part.h"

namespace sim::usb_cable {
namespace {

constexpr uint32_t kDefaultVbusMv = 5000;

struct Cable : Part {
    bool plugged = true;
    uint32_t vbus_mv = kDefaultVbusMv;
    std::vector<std::function<void(bool)>> listeners;

    Cable() {
        panel::add_switch(
            "usb", 0, 1, [](int64_t on) { set_plugged(on != 0); }, 20_ms);
    }

    void describe(Report& report) const override {
        report.add("usb", plugged).add("vbus_mv", usb_cable::vbus_mv());
    }
};

} // namespace

bool plugged() {
    return get<Cable>().plugged;
}

void set_plugged(bool plugged) {
    Cable& cable = get<Cable>();
    // Setting the state that already holds returns here, so a repeated call neither resets the
    // voltage nor reaches the listeners.
    if (std::exchange(cable.plugged, plugged) == plugged) return;
    // Reset before the listeners run, so that a voltage set by one of them stays.
    cable.vbus_mv = kDefaultVbusMv;
    for (const auto& listener : cable.listeners) listener(plugged);
}

void on_change(std::function<void(bool)> listener) {
    get<Cable>().listeners.push_back(std::move(listener));
}

uint32_t vbus_mv() {
    return plugged() ? get<Cable>().vbus_mv : 0;
}

void set_vbus_mv(uint32_t millivolts) {
    get<Cable>().vbus_mv = millivolts;
}

void add_to_board() {
    add<Cable>();
}

} // namespace sim::usb_cable
