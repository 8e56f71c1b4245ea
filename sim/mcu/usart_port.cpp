/*
 * Models a port as bursts on two timers. `update` is the hub: nearly whatever changes a FIFO, a
 * control bit, a DMA request or the CTS pin calls it, and it starts the bursts that have become
 * possible and recomputes the interrupt. Bytes from the firmware go from the FIFO or DMA through
 * `finish_tx_burst` to the listeners. Bytes from the peer wait in the backlog until
 * `finish_rx_burst` moves them to the FIFO and on to DMA.
 */
#include "sim/mcu/usart_port.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/core/cpu.h"

namespace sim {
namespace {

using namespace platform::usart;

/// The real FIFOs hold 8 bytes. These are deeper, to take a burst that the firmware would have
/// kept up with byte by byte.
constexpr size_t kFifoDepth = 256;
// Bounds a burst when neither DMA, RTS nor a baud rate measurement sets the limit.
constexpr size_t kRxBurst = 32;
/// RTS goes up at the level of the real FIFO.
constexpr size_t kRtsLevel = 8;

constexpr uint8_t kAlternateFunction = 7;
// Indexed by the divider's prescaler index, so 3 divides by 6. An index above 11 makes `at` throw.
constexpr std::array<uint32_t, 12> kPrescalers{1, 2, 4, 6, 8, 10, 12, 16, 32, 64, 128, 256};
// Parity is left out because it has an interrupt enable of its own.
constexpr uint32_t kLineErrors = kFrameError | kNoiseError | kOverrunError;

} // namespace

UsartPort::UsartPort(const Wiring& wiring)
    : wiring_{wiring}, tx_request_{dma_request(wiring.tx_request)},
      rx_request_{dma_request(wiring.rx_request)}, tx_pin_{pin(wiring.tx_pin)},
      rx_pin_{pin(wiring.rx_pin)}, cts_pin_{wiring.cts_pin.empty() ? nullptr
                                                                   : &pin(wiring.cts_pin)} {
    on_peripheral_reset(wiring.peripheral, [this] { reset(); });
    tx_request_.serve({.name = "a USART", .frame_bytes = 1});
    rx_request_.serve({.name = "a USART", .frame_bytes = 1});
    tx_request_.on_change([this] { update(); });
    rx_request_.on_change([this] { update(); });
    if (cts_pin_) cts_pin_->on_change([this](bool) { update(); });
}

void UsartPort::send(std::span<const uint8_t> bytes) {
    backlog_.insert(backlog_.end(), bytes.begin(), bytes.end());
    update();
}

// The timer has to stop too: a burst still under way would end by erasing bytes that are no longer
// in the backlog. The drained listener is not called.
void UsartPort::drop_backlog() {
    backlog_.clear();
    rx_timer_.stop();
    update();
}

uint32_t UsartPort::sample_clock_hz() const {
    return kernel_clock_hz(wiring_.kernel_clock) /
           kPrescalers.at(registers_.divider.prescaler_index);
}

uint32_t UsartPort::baud_rate() const {
    // In clocks a bit: with 8 samples the fraction has three bits, and the fourth is unused.
    const uint32_t divider = registers_.divider.divider;
    // With 8 samples a divider of 0x113 gives 17 * 8 + 3 = 139 clocks a bit.
    const uint32_t clocks =
        registers_.divider.oversample_by_8 ? (divider >> 4) * 8 + (divider & 7) : divider;
    return clocks == 0 ? 0 : sample_clock_hz() / clocks;
}

void UsartPort::disturb(uint32_t errors) {
    registers_.latched |= errors;
    update();
}

// Writes to a port without its clock are lost.
void UsartPort::set_control(uint32_t mask, bool on) {
    if (!is_clocked(wiring_.peripheral)) return;
    registers_.control = on ? registers_.control | mask : registers_.control & ~mask;
    update();
}

// Only arms the measurement. The next byte to be accepted is measured, and the flags of the last
// attempt are cleared so that they can't be taken for its result.
void UsartPort::start_auto_baud(AutoBaudMode mode) {
    registers_.auto_baud = mode;
    registers_.latched &= ~(kAutoBaudDone | kAutoBaudError);
}

uint32_t UsartPort::flags() const {
    uint32_t flags = registers_.latched;
    if (tx_fifo_.size() < kFifoDepth) flags |= kTxRoom;
    // An empty FIFO is not enough, since a DMA burst is on the wire without ever passing through
    // it.
    if (tx_fifo_.empty() && !tx_timer_.running()) flags |= kTxEmpty;
    if (!rx_fifo_.empty()) flags |= kRxWaiting;
    if (on(kEnable | kTransmitter)) flags |= kTransmitterOn;
    if (on(kEnable | kReceiver)) flags |= kReceiverOn;
    return flags;
}

void UsartPort::clear_flags(uint32_t mask) {
    registers_.latched &= ~mask;
    update();
}

void UsartPort::write(uint8_t byte) {
    // An instant port skips FIFO and timer, but only while it may transmit; otherwise the byte
    // queues as usual.
    if (wiring_.instant && transmitting()) return deliver({&byte, 1});
    if (tx_fifo_.size() < kFifoDepth) tx_fifo_.push_back(byte);
    update();
}

// Gives 0 on an empty FIFO. The update matters under RTS, where the room just made can let the
// next burst in.
uint8_t UsartPort::read() {
    if (rx_fifo_.empty()) return 0;
    const uint8_t byte = rx_fifo_.front();
    rx_fifo_.erase(rx_fifo_.begin());
    update();
    return byte;
}

void UsartPort::flush_tx() {
    tx_fifo_.clear();
    // The running burst counted bytes that are now gone, so its end must not come.
    tx_timer_.stop();
    update();
}

void UsartPort::flush_rx() {
    rx_fifo_.clear();
    update();
}

// Consulted when a burst starts, so a burst under way still finishes after CTS has gone high. A
// port without a CTS pin is never held back.
bool UsartPort::transmitting() const {
    const bool held_back = on(kCtsFlowControl) && cts_pin_ && cts_pin_->level();
    return on(kEnable | kTransmitter) && !held_back;
}

bool UsartPort::receiving() const {
    return on(kEnable | kReceiver) && rx_pin_.is_alternate(kAlternateFunction);
}

bool UsartPort::dma_sends() const {
    return on(kTxDma) && tx_request_.armed();
}

bool UsartPort::dma_receives() const {
    return on(kRxDma) && rx_request_.armed();
}

// Signed 64-bit arithmetic lets the difference go negative. For a peer at 230400 the port may be
// off by up to 6912 baud.
bool UsartPort::rates_match() const {
    const int64_t peer = peer_baud_rate_;
    return peer == 0 || std::abs(baud_rate() - peer) * 100 <= peer * 3;
}

// With 8 data bits and one stop bit a byte takes 10 bits, so 32 bytes at 115200 baud last about
// 2.8 ms. Multiplying before dividing keeps the fraction of a bit time. Without a divider the
// peer's rate counts, and with neither the burst takes no time.
Time UsartPort::time_for(size_t bytes) const {
    const Format& format = registers_.format;
    const Time bits = 1 + format.data_bits + (format.stop_bits > StopBits::One ? 2 : 1);
    const uint32_t rate = baud_rate() != 0 ? baud_rate() : peer_baud_rate_;
    return rate == 0 ? 0 : static_cast<Time>(bytes) * bits * 1_s / rate;
}

// The registers go first, so that the update inside `flush_tx` sees the port switched off and
// drops the interrupt. The backlog belongs to the peer and stays.
void UsartPort::reset() {
    registers_ = {};
    rx_fifo_.clear();
    flush_tx();
}

void UsartPort::update() {
    // Once DMA is switched off or disarmed, its burst has no source left to pull from.
    if (tx_burst_is_dma_ && !dma_sends()) tx_timer_.stop();
    if (!tx_timer_.running()) start_tx_burst();
    if (!rx_timer_.running()) start_rx_burst();

    const uint32_t latched = registers_.latched;
    cpu::set_interrupt(wiring_.interrupt_line,
                       (on(kRxInterrupt) && !rx_fifo_.empty()) ||
                           (on(kErrorInterrupt) && (latched & kLineErrors)) ||
                           (on(kParityInterrupt) && (latched & kParityError)));
}

void UsartPort::start_tx_burst() {
    if (!transmitting()) return;
    // Bytes in the FIFO go before DMA. The size is fixed here, so bytes written during the burst
    // wait for the next one.
    tx_burst_is_dma_ = tx_fifo_.empty() && dma_sends();
    tx_burst_ = tx_burst_is_dma_ ? tx_request_.remaining() : tx_fifo_.size();
    if (tx_burst_ > 0) tx_timer_.start(time_for(tx_burst_));
}

void UsartPort::finish_tx_burst() {
    if (tx_burst_is_dma_) {
        deliver(tx_request_.pull(tx_burst_));
    } else {
        const auto end = tx_fifo_.begin() + static_cast<ptrdiff_t>(tx_burst_);
        const std::vector burst(tx_fifo_.begin(), end);
        // Taken out before delivery, so that a listener that sets off another update can't have
        // them sent twice.
        tx_fifo_.erase(tx_fifo_.begin(), end);
        deliver(burst);
    }
    update();
}

void UsartPort::deliver(std::span<const uint8_t> bytes) const {
    // The bytes have left the port either way; on a wrong pin function or rate nobody hears them.
    if (!tx_pin_.is_alternate(kAlternateFunction) || !rates_match()) return;
    for (const Listener& listener : listeners_) listener(bytes);
}

void UsartPort::start_rx_burst() {
    // Stops at 0 instead of wrapping: with 3 bytes held a level of 8 leaves room for 5, with 12
    // held for none.
    const auto room_up_to = [&](size_t level) { return level - std::min(level, rx_fifo_.size()); };
    size_t room = kRxBurst;
    if (dma_receives()) {
        room = room_up_to(rx_request_.remaining());
    } else if (on(kRtsFlowControl)) {
        room = receiving() ? room_up_to(kRtsLevel) : 0;
    } else if (registers_.auto_baud) {
        // A single byte, so that those behind it are already timed at the measured rate.
        room = 1;
    }
    rx_burst_ = std::min(room, backlog_.size());
    // Bytes that were in the FIFO before DMA was armed get an empty burst, whose end hands them
    // over.
    if (rx_burst_ > 0 || (dma_receives() && !rx_fifo_.empty())) {
        rx_timer_.start(time_for(rx_burst_));
    }
}

void UsartPort::finish_rx_burst() {
    // Kept, because `update` goes on to the next burst.
    const size_t count = rx_burst_;
    // `accept` reads from the backlog, so the erasing comes after it. Bytes that meet a port that
    // isn't receiving are erased all the same, and so lost.
    if (count > 0 && receiving()) accept(count);
    backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<ptrdiff_t>(count));

    if (dma_receives()) {
        const size_t taken = rx_request_.push(rx_fifo_);
        rx_fifo_.erase(rx_fifo_.begin(), rx_fifo_.begin() + static_cast<ptrdiff_t>(taken));
    }
    update();
    if (count > 0 && backlog_.empty() && drained_) drained_();
}

void UsartPort::accept(size_t count) {
    // Measured first, because the new divider decides whether the rates match.
    if (registers_.auto_baud) measure_baud_rate(backlog_.front());
    if (!rates_match()) {
        registers_.latched |= kFrameError;
        return;
    }
    rx_fifo_.insert(rx_fifo_.end(), backlog_.begin(),
                    backlog_.begin() + static_cast<ptrdiff_t>(count));
    if (rx_fifo_.size() > kFifoDepth && !dma_receives() && !on(kRtsFlowControl)) {
        // The oldest bytes survive: with 240 held and 32 arriving, the last 16 are lost.
        rx_fifo_.resize(kFifoDepth);
        registers_.latched |= kOverrunError;
    }
}

// Needs an armed mode, which it uses up. Done is raised even when the character doesn't fit,
// together with the error.
void UsartPort::measure_baud_rate(uint8_t character) {
    // What the first bits after the start bit must be, as {mask, value}, in each mode.
    constexpr std::pair<uint8_t, uint8_t> kPatterns[] = {
        {1, 1}, {3, 1}, {0xFF, 0x7F}, {0xFF, 0x55}};
    const auto [mask, value] = kPatterns[static_cast<size_t>(*registers_.auto_baud)];
    registers_.auto_baud.reset();
    registers_.latched |= kAutoBaudDone;

    if ((character & mask) != value) {
        registers_.latched |= kAutoBaudError;
    } else if (peer_baud_rate_ != 0) {
        // Rounded to the nearest clock: 16 MHz at 115200 baud gives 139, stored as 0x113 with 8
        // samples. A peer that follows the port has no rate to measure, so the divider stays.
        const uint32_t clocks = (sample_clock_hz() + peer_baud_rate_ / 2) / peer_baud_rate_;
        BaudDivider& setting = registers_.divider;
        setting.divider = static_cast<uint16_t>(
            setting.oversample_by_8 ? (clocks / 8) << 4 | clocks % 8 : clocks);
    }
}

} // namespace sim
