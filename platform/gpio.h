/// General-purpose pins and the external interrupt controller behind them.
#pragma once

#include <cstdint>

namespace platform::gpio {

enum class Port : uint8_t { A, B, C, D, E, F, G, H, I, J };

constexpr unsigned kPortCount = 10;
constexpr unsigned kPinsPerPort = 16;

struct Pin {
    Port port;
    uint8_t number;
};

enum class Mode : uint8_t { Input, Output, Alternate, Analog };
enum class OutputType : uint8_t { PushPull, OpenDrain };
enum class Pull : uint8_t { None, Up, Down };
enum class Speed : uint8_t { Low, Medium, High, VeryHigh };

void set_mode(Pin pin, Mode mode);
void set_output_type(Pin pin, OutputType type);
void set_pull(Pin pin, Pull pull);
/// The pull that the power controller applies while the port itself is unpowered.
void set_standby_pull(Pin pin, Pull pull);
void set_speed(Pin pin, Speed speed);
void set_alternate_function(Pin pin, uint8_t function);

/// Sets the output latch, which reaches the pad only in output mode.
void write(Pin pin, bool high);
/// The level at the pad; always low in analog mode.
bool read(Pin pin);

} // namespace platform::gpio

/// Line n watches pin n of one port and raises the interrupt EXTIn.
namespace platform::exti {

/// The interrupt line of EXTI0; the others follow it.
constexpr int kFirstInterrupt = 11;

enum class Edge : uint8_t { Rising, Falling };

void route(unsigned line, gpio::Port port);
gpio::Port routed_port(unsigned line);
void set_trigger(unsigned line, Edge edge, bool enabled);
void enable_event(unsigned line);

/// A masked line latches nothing.
void set_unmasked(unsigned line, bool unmasked);
bool is_unmasked(unsigned line);

bool is_pending(unsigned line, Edge edge);
void clear_pending(unsigned line, Edge edge);

} // namespace platform::exti
