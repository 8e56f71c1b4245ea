/*
 * Works out the level of each pad and turns its edges into external interrupts. Firmware setters
 * change one field of a pad's setup, and the board drives the wire or fits a resistor; both paths
 * end in settle(), which tells the listeners when the level has changed. The interrupt controller
 * is itself such a listener on every pad. It sets a pending flag if the line with the pad's number
 * is routed to that port, unmasked and set to trigger on that edge.
 */
#include "sim/mcu/gpio.h"

#include <array>
#include <stdexcept>
#include <string>

#include "sim/core/cpu.h"
#include "sim/core/part.h"

namespace sim {
namespace {

using platform::exti::Edge;
using platform::gpio::kPinsPerPort;
using platform::gpio::kPortCount;
using platform::gpio::Mode;
using platform::gpio::Port;
using platform::gpio::Pull;

struct ExtiLine {
    Port port = Port::A;
    bool unmasked = false;
    bool event = false;
    std::array<bool, 2> trigger{}; ///< By `Edge`.
    std::array<bool, 2> pending{};
};

class Gpio : public Part {
public:
    Gpio() {
        for (unsigned port = 0; port < kPortCount; ++port) {
            for (uint8_t number = 0; number < kPinsPerPort; ++number) {
                const platform::gpio::Pin id{static_cast<Port>(port), number};
                // Registered during construction, so the controller hears of an edge before any
                // listener that the board adds.
                at(id).on_change([this, id](bool level) { detect_edge(id, level); });
            }
        }
    }

    Pin& at(platform::gpio::Pin id) { return pins_.at(static_cast<size_t>(id.port)).at(id.number); }
    ExtiLine& line(unsigned number) { return lines_.at(number); }

    // Both edges share one interrupt, so clearing one flag leaves it raised while the other is
    // pending.
    void set_pending(unsigned number, Edge edge, bool pending) {
        auto& flags = line(number).pending;
        flags[static_cast<size_t>(edge)] = pending;
        cpu::set_interrupt(platform::exti::kFirstInterrupt + static_cast<int>(number),
                           flags[0] || flags[1]);
    }

    // The lines are reset before the pads. Level changes that the pads make on their way back to
    // analog then meet masked lines and leave nothing pending.
    void on_stop(bool) override {
        for (unsigned number = 0; number < kPinsPerPort; ++number) {
            line(number) = {};
            // Both flags are already clear here; the call is needed to lower the interrupt.
            set_pending(number, Edge::Rising, false);
        }
        for (auto& port : pins_) {
            for (Pin& pad : port) pad.set_setup({});
        }
    }

private:
    // Runs after the pad has stored its new setup, so a level that falls because the pad turns
    // analog does not count as an edge. An edge that arrives while the line is masked is lost.
    void detect_edge(platform::gpio::Pin id, bool level) {
        const ExtiLine& watcher = line(id.number);
        const Edge edge = level ? Edge::Rising : Edge::Falling;
        if (watcher.port == id.port && watcher.unmasked &&
            watcher.trigger[static_cast<size_t>(edge)] && at(id).setup().mode != Mode::Analog) {
            set_pending(id.number, edge, true);
        }
    }

    std::array<std::array<Pin, kPinsPerPort>, kPortCount> pins_;
    std::array<ExtiLine, kPinsPerPort> lines_;
};

// Changes a copy and hands it back through set_setup(), because writing the field directly would
// leave the level and the listeners behind.
template <class T>
void set_field(platform::gpio::Pin id, T Pin::Setup::*field, T value) {
    const Access access;
    Pin& pad = get<Gpio>().at(id);
    Pin::Setup setup = pad.setup();
    setup.*field = value;
    pad.set_setup(setup);
}

ExtiLine& exti_line(unsigned number) {
    return get<Gpio>().line(number);
}

} // namespace

bool Pin::is_alternate(uint8_t function) const {
    return setup_.mode == Mode::Alternate && setup_.alternate_function == function;
}

void Pin::drive(std::optional<bool> level) {
    driven_ = level;
    settle();
}

void Pin::fit_resistor(bool to_supply) {
    resistor_ = to_supply;
    settle();
}

void Pin::on_change(std::function<void(bool)> listener) {
    listeners_.push_back(std::move(listener));
}

void Pin::set_setup(const Setup& setup) {
    setup_ = setup;
    settle();
}

// An open-drain output that is set high lets go of the wire, so the later sources decide: if a
// chip drives it low, the pad reads low. Set low, it wins over the chip, as a push-pull output
// does at either level.
bool Pin::resolve() const {
    const bool released =
        setup_.output && setup_.output_type == platform::gpio::OutputType::OpenDrain;
    if (setup_.mode == Mode::Output && !released) return setup_.output;
    if (driven_) return *driven_;
    if (setup_.mode != Mode::Analog && setup_.pull != Pull::None) return setup_.pull == Pull::Up;
    return resistor_;
}

void Pin::settle() {
    const bool level = resolve();
    // `level_` is stored before the listeners run, so one that reads the pin sees the new level.
    if (std::exchange(level_, level) == level) return;
    for (const auto& listener : listeners_) listener(level);
}

// "PB12" gives port 1 and number 12.
Pin& pin(std::string_view name) {
    if (name.size() < 3 || name[0] != 'P') throw std::logic_error{"no pin " + std::string{name}};
    return get<Gpio>().at({static_cast<Port>(name[1] - 'A'),
                           static_cast<uint8_t>(std::stoi(std::string{name.substr(2)}))});
}

void add_gpio() {
    add<Gpio>();
}

} // namespace sim

namespace platform::gpio {

using Setup = sim::Pin::Setup;

void set_mode(Pin pin, Mode mode) {
    sim::set_field(pin, &Setup::mode, mode);
}

void set_output_type(Pin pin, OutputType type) {
    sim::set_field(pin, &Setup::output_type, type);
}

void set_pull(Pin pin, Pull pull) {
    sim::set_field(pin, &Setup::pull, pull);
}

void set_standby_pull(Pin pin, Pull pull) {
    sim::set_field(pin, &Setup::standby_pull, pull);
}

void set_speed(Pin pin, Speed speed) {
    sim::set_field(pin, &Setup::speed, speed);
}

void set_alternate_function(Pin pin, uint8_t function) {
    sim::set_field(pin, &Setup::alternate_function, function);
}

void write(Pin pin, bool high) {
    sim::set_field(pin, &Setup::output, high);
}

// An analog pad reads low whatever the wire carries, while the board still sees the true level.
bool read(Pin pin) {
    const sim::Poll poll;
    const sim::Pin& pad = sim::get<sim::Gpio>().at(pin);
    return pad.setup().mode != Mode::Analog && pad.level();
}

} // namespace platform::gpio

namespace platform::exti {

void route(unsigned line, gpio::Port port) {
    const sim::Access access;
    sim::exti_line(line).port = port;
}

gpio::Port routed_port(unsigned line) {
    return sim::exti_line(line).port;
}

void set_trigger(unsigned line, Edge edge, bool enabled) {
    const sim::Access access;
    sim::exti_line(line).trigger[static_cast<size_t>(edge)] = enabled;
}

void enable_event(unsigned line) {
    const sim::Access access;
    sim::exti_line(line).event = true;
}

void set_unmasked(unsigned line, bool unmasked) {
    const sim::Access access;
    sim::exti_line(line).unmasked = unmasked;
}

bool is_unmasked(unsigned line) {
    return sim::exti_line(line).unmasked;
}

bool is_pending(unsigned line, Edge edge) {
    const sim::Poll poll;
    return sim::exti_line(line).pending[static_cast<size_t>(edge)];
}

// Goes through Gpio rather than the flag itself, so that the interrupt line follows.
void clear_pending(unsigned line, Edge edge) {
    const sim::Access access;
    sim::get<sim::Gpio>().set_pending(line, edge, false);
}

} // namespace platform::exti
