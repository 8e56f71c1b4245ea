/*
 * Configures pins and passes their edge interrupts to callbacks. An init call sets the electrical
 * side of a pin and then either routes it to its interrupt line or gives it a plain mode. Adding a
 * callback stores it in a table with one entry for each line and unmasks the line; the vector then
 * finds the entry from the number of the active exception. Changes to lines and pins run in
 * critical sections, because pins of different ports share them.
 */
#include "vesk_hal/gpio.h"

#include <array>

#include "lib/vesk/vesk.h"
#include "platform/cpu.h"
#include "platform/nvic.h"

namespace {

namespace port = platform::gpio;
namespace exti = platform::exti;
using exti::Edge;

constexpr Edge kEdges[] = {Edge::Rising, Edge::Falling};

struct GpioInterrupt {
    GpioExtiCallback callback = nullptr;
    void* context = nullptr;
};

// Indexed by pin number alone, so pin 5 of one port and pin 5 of another use the same entry.
std::array<GpioInterrupt, port::kPinsPerPort> gpio_interrupt;

// Rejects a null pin, a port past J, and a mask with no bit or several bits, as the pad number
// comes from the position of the single bit.
port::Pin checked_pad(const GpioPin* gpio) {
    vesk_check(gpio);
    if (gpio->port > GpioPort::J || !std::has_single_bit(gpio->pin)) vesk_crash("Invalid argument");
    return gpio->pad();
}

port::Pull pad_pull(GpioPull pull) {
    switch (pull) {
    case GpioPullNo: return port::Pull::None;
    case GpioPullUp: return port::Pull::Up;
    case GpioPullDown: return port::Pull::Down;
    }
    vesk_crash("Incorrect GpioPull");
}

bool is_alternate(GpioMode mode) {
    return mode == GpioModeAltFunctionPushPull || mode == GpioModeAltFunctionOpenDrain;
}

// Masks first, so an edge that comes while the pending flags are being cleared cannot raise the
// interrupt.
void mask_line(unsigned line) {
    exti::set_unmasked(line, false);
    for (const Edge edge : kEdges) exti::clear_pending(line, edge);
}

void watch_edges(port::Pin pad, GpioMode mode) {
    port::set_mode(pad, port::Mode::Input);
    exti::route(pad.number, pad.port);
    // Each test excludes the modes of the other edge only, so the rise-and-fall modes pass both
    // and set both triggers.
    if (mode != GpioModeInterruptFall && mode != GpioModeEventFall) {
        exti::set_trigger(pad.number, Edge::Rising, true);
    }
    if (mode != GpioModeInterruptRise && mode != GpioModeEventRise) {
        exti::set_trigger(pad.number, Edge::Falling, true);
    }
    // Relies on the three event modes being the last in `GpioMode`.
    if (mode >= GpioModeEventRise) exti::enable_event(pad.number);
}

void stop_watching(port::Pin pad) {
    // A line routed to another port belongs to that port's pin and must keep running.
    if (exti::routed_port(pad.number) != pad.port || !exti::is_unmasked(pad.number)) return;
    mask_line(pad.number);
    for (const Edge edge : kEdges) exti::set_trigger(pad.number, edge, false);
}

void set_plain_mode(port::Pin pad, GpioMode mode, GpioAltFn alt_fn) {
    if (mode == GpioModeInput || mode == GpioModeAnalog) {
        port::set_mode(pad, mode == GpioModeInput ? port::Mode::Input : port::Mode::Analog);
        return;
    }
    const bool open_drain = mode == GpioModeOutputOpenDrain || mode == GpioModeAltFunctionOpenDrain;
    // The function and the output type are set before the mode, so the pad does not drive the line
    // with old settings.
    if (is_alternate(mode)) port::set_alternate_function(pad, alt_fn);
    port::set_output_type(pad,
                          open_drain ? port::OutputType::OpenDrain : port::OutputType::PushPull);
    port::set_mode(pad, is_alternate(mode) ? port::Mode::Alternate : port::Mode::Output);
}

} // namespace

void vesk_hal_gpio_init_ex(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed,
                           GpioAltFn alt_fn) {
    // The arguments are checked before the critical section, so a bad one crashes before any
    // register has changed.
    const port::Pin pad = checked_pad(gpio);
    const port::Pull resistor = pad_pull(pull);

    const vesk::CriticalSection critical;
    port::set_speed(pad, static_cast<port::Speed>(speed));
    port::set_pull(pad, resistor);
    port::set_standby_pull(pad, resistor);
    // Relies on the interrupt and event modes following all plain modes in `GpioMode`.
    if (mode >= GpioModeInterruptRise) {
        watch_edges(pad, mode);
    } else {
        stop_watching(pad);
        set_plain_mode(pad, mode, alt_fn);
    }
}

void vesk_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed) {
    vesk_check(!is_alternate(mode));
    // The unused function number is never written, as only alternate modes use it.
    vesk_hal_gpio_init_ex(gpio, mode, pull, speed, GpioAltFnUnused);
}

void vesk_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode) {
    vesk_hal_gpio_init(gpio, mode, GpioPullNo, GpioSpeedLow);
}

void vesk_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback cb, void* ctx) {
    vesk_check(cb);
    const unsigned line = checked_pad(gpio).number;

    const vesk::CriticalSection critical;
    // A line takes one callback in a run; a second call for any pin of that number fails here.
    vesk_check(gpio_interrupt[line].callback == nullptr);
    gpio_interrupt[line] = {cb, ctx};
    // Unmasked after the entry is filled, so the first interrupt already finds its callback.
    exti::set_unmasked(line, true);
}

void vesk_hal_gpio_enable_int_callback(const GpioPin* gpio) {
    const unsigned line = checked_pad(gpio).number;
    const vesk::CriticalSection critical;
    exti::set_unmasked(line, true);
}

void vesk_hal_gpio_disable_int_callback(const GpioPin* gpio) {
    const unsigned line = checked_pad(gpio).number;
    const vesk::CriticalSection critical;
    mask_line(line);
}

void vesk_hal_gpio_exti_vector() {
    // The sixteen lines have consecutive interrupts, so the distance from the first one is the
    // line number.
    const uint32_t line =
        platform::cpu::active_exception() - platform::nvic::exception_number(exti::kFirstInterrupt);
    const GpioInterrupt& interrupt = gpio_interrupt[line];
    // If both edges are pending, the callback runs once for each.
    for (const Edge edge : kEdges) {
        if (!exti::is_pending(line, edge)) continue;
        if (interrupt.callback) interrupt.callback(interrupt.context);
        exti::clear_pending(line, edge);
    }
}
