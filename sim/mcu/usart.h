/// The serial ports, seen from the far end of their wires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/usart.h"

namespace sim {

/// Bytes travel in bursts, each arriving when its last bit would. While RTS flow control is on
/// nothing sent to the port is lost: it waits on the line. While CTS flow control is on, the port
/// sends only when the peer drives its CTS pin (PB4 for USART1) low.
class SerialLine {
public:
    using Listener = std::function<void(std::span<const uint8_t>)>;

    virtual ~SerialLine() = default;

    /// Calls `listener` with what the microcontroller has sent.
    virtual void on_receive(Listener listener) = 0;

    /// Queues bytes for the microcontroller.
    virtual void send(std::span<const uint8_t> bytes) = 0;
    /// Bytes queued by `send` that have not reached the port yet.
    virtual size_t backlog() const = 0;
    /// Calls `listener` whenever the backlog has run empty.
    virtual void on_drained(std::function<void()> listener) = 0;
    /// Forgets the backlog, as a peer does that is reset.
    virtual void drop_backlog() = 0;

    /// The rate at which the peer talks and listens; 0, the default, follows the port. When the two
    /// differ by more than 3 % the peer hears nothing and the port sees frame errors.
    virtual void set_peer_baud_rate(uint32_t baud_rate) = 0;
    /// The rate that the port's divider really gives; 0 before it is set.
    virtual uint32_t baud_rate() const = 0;

    /// Raises `platform::usart::Flag` error bits in the port.
    virtual void disturb(uint32_t errors) = 0;
};

/// The reference lasts as long as the board.
SerialLine& serial_line(platform::usart::Instance port);

/// Builds the ports, with the console on the far end of USART6.
void add_usarts();

} // namespace sim
