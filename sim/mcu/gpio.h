/// The microcontroller's pins, seen from the board.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gpio.h"

namespace sim {

/// One pad and the wire on it. Its level is, in this order: what the microcontroller drives, what a
/// chip drives, the internal pull, the board's resistor, low.
class Pin {
public:
    /// The microcontroller's side; a reset returns it to these values.
    struct Setup {
        platform::gpio::Mode mode = platform::gpio::Mode::Analog;
        platform::gpio::OutputType output_type = platform::gpio::OutputType::PushPull;
        platform::gpio::Pull pull = platform::gpio::Pull::None;
        platform::gpio::Pull standby_pull = platform::gpio::Pull::None;
        platform::gpio::Speed speed = platform::gpio::Speed::Low;
        uint8_t alternate_function = 0;
        bool output = false;
    };

    bool level() const { return level_; }
    /// Whether the pad is handed to the peripheral with this alternate function number.
    bool is_alternate(uint8_t function) const;

    /// Drives the wire from a chip; `std::nullopt` lets go of it.
    void drive(std::optional<bool> level);
    /// Fits a resistor to the supply (true) or to ground (false).
    void fit_resistor(bool to_supply);
    /// Calls `listener` with the new level at the moment of every change.
    void on_change(std::function<void(bool)> listener);

    const Setup& setup() const { return setup_; }
    void set_setup(const Setup& setup);

private:
    bool resolve() const;
    void settle();

    Setup setup_;
    std::optional<bool> driven_;
    bool resistor_ = false;
    bool level_ = false;
    std::vector<std::function<void(bool)>> listeners_;
};

/// The pin with a name such as "PB12". Keep the reference: it lasts as long as the board.
Pin& pin(std::string_view name);

/// Builds the pins and the external interrupt controller.
void add_gpio();

} // namespace sim
