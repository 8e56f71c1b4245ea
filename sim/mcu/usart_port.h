/// One serial port: its registers on one side and its line on the other.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "sim/core/clock.h"
#include "sim/mcu/dma.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/rcc.h"
#include "sim/mcu/usart.h"

namespace sim {

// Joins the firmware's registers and the peer's `SerialLine` in one object, with a timer for each
// direction. The timers and the callbacks set up in the constructor hold `this`, so a port must
// stay at its address.
class UsartPort final : public SerialLine {
public:
    // Filled by position where the ports are built, so the order of the fields matters.
    struct Wiring {
        Peripheral peripheral;
        platform::rcc::Kernel kernel_clock;
        int interrupt_line;
        unsigned tx_request;
        unsigned rx_request;
        std::string_view tx_pin;
        std::string_view rx_pin;
        std::string_view cts_pin{};
        /// Bytes leave in no time, so that neither the log nor a crash report ever stalls.
        bool instant = false;
    };

    explicit UsartPort(const Wiring& wiring);

    // Listeners add up and can't be removed, whereas `on_drained` keeps just the last one.
    void on_receive(Listener listener) override { listeners_.push_back(std::move(listener)); }
    void send(std::span<const uint8_t> bytes) override;
    size_t backlog() const override { return backlog_.size(); }
    void on_drained(std::function<void()> listener) override { drained_ = std::move(listener); }
    void drop_backlog() override;
    // Judged anew at the end of each burst; a burst already running keeps the duration it started
    // with.
    void set_peer_baud_rate(uint32_t baud_rate) override { peer_baud_rate_ = baud_rate; }
    uint32_t baud_rate() const override;
    void disturb(uint32_t errors) override;

    void set_control(uint32_t mask, bool on);
    uint32_t control() const { return registers_.control; }
    // Neither this nor `set_divider` calls `update`: a new format or divider changes the timing
    // from the next burst on.
    void set_format(const platform::usart::Format& format) { registers_.format = format; }
    void set_divider(const platform::usart::BaudDivider& divider) { registers_.divider = divider; }
    platform::usart::BaudDivider divider() const { return registers_.divider; }
    void start_auto_baud(platform::usart::AutoBaudMode mode);
    uint32_t flags() const;
    void clear_flags(uint32_t mask);
    void write(uint8_t byte);
    uint8_t read();
    void flush_tx();
    void flush_rx();

private:
    struct Registers {
        uint32_t control = 0;
        uint32_t latched = 0; ///< The error and auto-baud flags.
        platform::usart::Format format;
        platform::usart::BaudDivider divider;
        // Holds a mode only while a measurement is awaited.
        std::optional<platform::usart::AutoBaudMode> auto_baud;
    };

    // True only if all the given bits are set, so `kEnable | kTransmitter` asks for both.
    bool on(uint32_t controls) const { return (registers_.control & controls) == controls; }
    bool transmitting() const;
    bool receiving() const;
    bool dma_sends() const;
    bool dma_receives() const;
    uint32_t sample_clock_hz() const;
    bool rates_match() const;
    Time time_for(size_t bytes) const;

    void reset();
    void update();
    void start_tx_burst();
    void finish_tx_burst();
    void deliver(std::span<const uint8_t> bytes) const;
    void start_rx_burst();
    void finish_rx_burst();
    void accept(size_t count);
    void measure_baud_rate(uint8_t character);

    const Wiring wiring_;
    DmaRequest& tx_request_;
    DmaRequest& rx_request_;
    const Pin& tx_pin_;
    const Pin& rx_pin_;
    // Null on a port without CTS.
    Pin* cts_pin_;

    Registers registers_;
    // Bytes stay here until their burst ends, and so take up room while on the wire.
    std::vector<uint8_t> tx_fifo_;
    std::vector<uint8_t> rx_fifo_;
    // A running timer means a burst on the wire, and `update` starts no second one meanwhile.
    Timer tx_timer_{[this] { finish_tx_burst(); }};
    Timer rx_timer_{[this] { finish_rx_burst(); }};
    // The sizes are set when a burst starts and hold until its timer fires.
    size_t tx_burst_ = 0;
    size_t rx_burst_ = 0;
    bool tx_burst_is_dma_ = false;

    // What the peer has sent and the port has not yet met. A burst leaves it only at its end.
    std::deque<uint8_t> backlog_;
    uint32_t peer_baud_rate_ = 0;
    std::vector<Listener> listeners_;
    std::function<void()> drained_;
};

} // namespace sim
