/*
 * Keeps what the firmware writes to the power controller and the USB core, and works out from it
 * whether a host would see a device. Writes go through `set`, which stores the value and has
 * `UsbCore::update` judge the whole state again and tell the listeners of a change. Pins and
 * clocks are looked at only then, so they must be set up before the last of these writes. The
 * polled states also answer to a fault chosen on the panel.
 */
#include "sim/mcu/usb.h"

#include <array>
#include <vector>

#include "platform/pwr.h"
#include "platform/usb.h"
#include "sim/core/cpu.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/rcc.h"

namespace sim::usb_core {
namespace {

// In the order of the panel's choices, whose index is cast to this type.
enum class Fault { None, Epod, UsbEpod, AhbBusy, ResetStuck };

struct Registers {
    uint8_t voltage_range = 4;
    std::array<bool, 2> supply_valid{}; ///< By `platform::pwr::Supply`.
    std::array<bool, 2> booster_on{};   ///< By `platform::pwr::Booster`.
    bool usb_power = false;
    uint32_t phy_reference_hz = 0;
    bool global_interrupt = false;
    // The simulated time at which the core reset is over; 0 means that none was started.
    Time reset_ends = 0;
    bool vbus_sensing = true;
    bool session_forced = false;
    // On from the start, so the device stays hidden until the firmware connects it.
    bool soft_disconnect = true;
};

struct UsbCore : Part {
    Registers registers;
    Fault fault = Fault::None;
    // The last state told to the listeners. It lies outside the registers so that a stop is
    // noticed as a change.
    bool visible = false;
    std::vector<std::function<void()>> listeners;

    UsbCore() {
        panel::add_choice("usb_core", {"ok", "no_epod", "no_usb_epod", "ahb_busy", "reset_stuck"},
                          [this](size_t choice) { fault = static_cast<Fault>(choice); });
    }

    // Clears the registers but not the fault, which stays as chosen on the panel.
    void on_stop(bool) override {
        registers = {};
        update();
    }

    void update() {
        const Registers& r = registers;
        const bool powered = r.supply_valid[1] && r.usb_power && r.booster_on[1];
        // The PHY runs only if the firmware has declared the clock rate that it really gets and
        // both data pins are on alternate function 10.
        const bool phy_runs =
            r.phy_reference_hz == kernel_clock_hz(platform::rcc::Kernel::UsbPhy) &&
            pin("PA11").is_alternate(10) && pin("PA12").is_alternate(10);
        // VBUS does not reach the core on this board, so only a forced session counts.
        const bool in_session = r.session_forced && !r.vbus_sensing;
        const bool now_visible = is_clocked(Peripheral::OtgHs) && powered && phy_runs &&
                                 in_session && !r.soft_disconnect;
        // The new state is stored before the listeners run, so `pulled_up` already gives it to
        // them. Without a change nobody is called.
        if (std::exchange(visible, now_visible) == now_visible) return;
        for (const auto& listener : listeners) listener();
    }
};

UsbCore& core() {
    return get<UsbCore>();
}

template <class T>
void set(T& field, T value) {
    const Access access;
    field = value;
    core().update();
}

} // namespace

bool pulled_up() {
    return core().visible;
}

// The listener hears of later changes only; for the present state ask `pulled_up`.
void on_change(std::function<void()> listener) {
    core().listeners.push_back(std::move(listener));
}

void add_to_board() {
    add<UsbCore>();
}

} // namespace sim::usb_core

using namespace sim::literals;
using sim::usb_core::core;
using sim::usb_core::Fault;
using sim::usb_core::set;

namespace platform::pwr {

void set_voltage_range(uint8_t range) {
    set(core().registers.voltage_range, range);
}

bool is_voltage_ready() {
    const sim::Poll poll;
    return core().registers.voltage_range >= 1 && core().registers.voltage_range <= 4;
}

void mark_valid(Supply supply) {
    set(core().registers.supply_valid[static_cast<size_t>(supply)], true);
}

void enable_usb_power() {
    set(core().registers.usb_power, true);
}

void enable(Booster booster) {
    set(core().registers.booster_on[static_cast<size_t>(booster)], true);
}

// A booster is ready as soon as it is on, unless its fault is chosen; then the firmware's wait
// never succeeds.
bool is_ready(Booster booster) {
    const sim::Poll poll;
    return core().registers.booster_on[static_cast<size_t>(booster)] &&
           core().fault != (booster == Booster::Epod ? Fault::Epod : Fault::UsbEpod);
}

} // namespace platform::pwr

namespace platform::usb {

void enable_phy(uint32_t reference_clock_hz) {
    set(core().registers.phy_reference_hz, reference_clock_hz);
}

void set_global_interrupt(bool enabled) {
    set(core().registers.global_interrupt, enabled);
}

bool is_ahb_idle() {
    const sim::Poll poll;
    return core().fault != Fault::AhbBusy;
}

void start_core_reset() {
    set(core().registers.reset_ends, sim::now() + 1_us);
}

bool is_core_resetting() {
    const sim::Poll poll;
    // A reset lasts 1 us of simulated time. With the stuck fault it seems to go on forever, even
    // if none was started.
    return sim::now() < core().registers.reset_ends || core().fault == Fault::ResetStuck;
}

void set_vbus_sensing(bool enabled) {
    set(core().registers.vbus_sensing, enabled);
}

// Nothing but a stop takes this back.
void force_session_valid() {
    set(core().registers.session_forced, true);
}

void set_soft_disconnect(bool disconnected) {
    set(core().registers.soft_disconnect, disconnected);
}

} // namespace platform::usb
