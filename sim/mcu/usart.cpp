/*
 * Wires three serial ports to the board and lets the firmware's `platform::usart` calls reach
 * them. Each such call picks its port through `usart` and hands over to the `UsartPort` there,
 * which does the real work; the simulated peers get the same object through `serial_line`.
 * `add_usarts` has to run before either side asks for a port.
 */
#include "sim/mcu/usart.h"

#include <stdexcept>

#include "sim/core/console.h"
#include "sim/core/cpu.h"
#include "sim/core/part.h"
#include "sim/mcu/usart_port.h"

namespace sim {
namespace {

using platform::rcc::Kernel;
using platform::usart::Instance;

// The console's rate. If the firmware's divider for USART6 is more than 3 % off it, `deliver`
// drops the output and the console stays blank.
constexpr uint32_t kTerminalBaudRate = 230400;

struct Usarts : Part {
    // The three numbers are the interrupt line, the transmit request and the receive request, in
    // the order of `UsartPort::Wiring`.
    UsartPort usart1{{Peripheral::Usart1, Kernel::Usart1, 61, 25, 24, "PB6", "PB7", "PB4"}};
    UsartPort usart2{{Peripheral::Usart2, Kernel::Usart2, 62, 27, 26, "PA2", "PA3"}};
    UsartPort usart6{
        {Peripheral::Usart6, Kernel::Usart6, 126, 122, 121, "PC3", "PC2", {}, /*instant=*/true}};

    explicit Usarts(Console& console) {
        usart6.set_peer_baud_rate(kTerminalBaudRate);
        // The listener holds a reference, so the console must outlive the traffic of this port.
        usart6.on_receive([&console](std::span<const uint8_t> bytes) {
            console.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        });
    }
};

UsartPort& usart(Instance port) {
    switch (port) {
    case Instance::Usart1: return get<Usarts>().usart1;
    case Instance::Usart2: return get<Usarts>().usart2;
    case Instance::Usart6: return get<Usarts>().usart6;
    default: throw std::logic_error{"this serial port is not wired on the board"};
    }
}

} // namespace

SerialLine& serial_line(Instance port) {
    return usart(port);
}

void add_usarts() {
    add<Usarts>(get<Console>());
}

} // namespace sim

namespace platform::usart {

using namespace sim::literals;

void set_control(Instance port, uint32_t mask, bool on) {
    const sim::Access access;
    sim::usart(port).set_control(mask, on);
}

uint32_t control(Instance port) {
    return sim::usart(port).control();
}

void set_format(Instance port, const Format& format) {
    const sim::Access access;
    sim::usart(port).set_format(format);
}

void set_baud_divider(Instance port, const BaudDivider& divider) {
    const sim::Access access;
    sim::usart(port).set_divider(divider);
}

BaudDivider baud_divider(Instance port) {
    return sim::usart(port).divider();
}

void start_auto_baud(Instance port, AutoBaudMode mode) {
    const sim::Access access;
    sim::usart(port).start_auto_baud(mode);
}

// Only a mask of exactly `kAutoBaudDone` takes the first branch; combined with another flag it
// counts as a poll.
uint32_t flags(Instance port, uint32_t mask) {
    if (mask == kAutoBaudDone) {
        // This wait yields between its looks, so it would never become a run of polls.
        const sim::Access access{10_us};
        return sim::usart(port).flags() & mask;
    }
    const sim::Poll poll;
    return sim::usart(port).flags() & mask;
}

void clear_flags(Instance port, uint32_t mask) {
    const sim::Access access;
    sim::usart(port).clear_flags(mask);
}

void write(Instance port, uint8_t byte) {
    const sim::Access access;
    sim::usart(port).write(byte);
}

uint8_t read(Instance port) {
    const sim::Access access;
    return sim::usart(port).read();
}

void flush_tx(Instance port) {
    const sim::Access access;
    sim::usart(port).flush_tx();
}

void flush_rx(Instance port) {
    const sim::Access access;
    sim::usart(port).flush_rx();
}

} // namespace platform::usart
