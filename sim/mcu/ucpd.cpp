/*
 * Models the USB Power Delivery port between the firmware and a partner at the other end of the
 * cable. Level changes on the CC wires reach the firmware's registers after a debounce time, while
 * messages are checked against the wires as they are. Sending starts a timer for the time on the
 * wire, and its end pulls the payload from the DMA request and passes it to the partner. What the
 * partner sends is pushed to the receive request and reported in flags, which drive the interrupt
 * line through raise().
 */
#include "sim/mcu/ucpd.h"

#include "sim/core/cpu.h"
#include "sim/mcu/dma.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

using namespace platform::ucpd;

constexpr int kInterruptLine = 106;
constexpr uint32_t kSop = 0x8E318;
constexpr Time kDebounceTime = 100_us;

} // namespace

Ucpd::Ucpd() {
    dma_request(kTxDmaRequest).serve({.name = "UCPD1", .frame_bytes = 1});
    dma_request(kRxDmaRequest).serve({.name = "UCPD1", .frame_bytes = 1});
    on_peripheral_reset(Peripheral::Ucpd1, [this] {
        registers_ = {};
        detector_timer_.stop();
        tx_timer_.stop();
        // Adds no flag, but works out the interrupt line again from the cleared registers.
        raise(0);
    });
}

Time Ucpd::duration(size_t size) {
    // Preamble, ordered set, CRC and end of packet; a byte is ten bits on the wire.
    return static_cast<Time>(64 + 20 + 40 + 5 + 10 * size) * 1_s / 300'000;
}

void Ucpd::set_cc(CcState state) {
    wires_ = state;
    detector_timer_.start(kDebounceTime);
}

void Ucpd::receive(const Message& message, bool damaged) {
    if (!reaches_partner() || !has(kReceiver | kReceiveSop)) return;
    // Without receive DMA nothing is stored, so a message with any bytes ends as an overrun. The
    // end of the message is still reported, together with the error.
    const size_t stored = has(kRxDma) ? dma_request(kRxDmaRequest).push(message) : 0;
    uint32_t flags = kOrderedSetDetected | kMessageEnd;
    if (damaged) flags |= kRxError;
    if (stored < message.size()) flags |= kRxError | kRxOverrun;
    raise(flags);
}

void Ucpd::receive_hard_reset() {
    if (reaches_partner() && has(kReceiver | kReceiveHardReset)) raise(kHardResetReceived);
}

void Ucpd::set_timing(const Timing& timing) {
    // The timing is fixed while the peripheral is enabled; a later call is ignored.
    if (registers_.control & kEnable) return;
    // With prescaler 0 and a half-bit divider of 26, this is 16,000,000 / (2 * 27) = 296,296
    // bit/s, which fits. The accepted range is 300 kbit/s plus or minus ten percent; outside it,
    // neither side hears the other.
    const unsigned bit_rate =
        (16'000'000U >> timing.prescaler) / (2 * (timing.half_bit_divider + 1U));
    registers_.bit_rate_fits = bit_rate >= 270'000 && bit_rate <= 330'000;
}

void Ucpd::set_control(uint32_t mask, bool on) {
    registers_.control = on ? registers_.control | mask : registers_.control & ~mask;
    // Switching any of these, on or off, changes what the detectors may see, so they look again
    // after the debounce time.
    if (mask & (kEnable | kSinkPullDowns | kDetectorsOff)) detector_timer_.start(kDebounceTime);
}

void Ucpd::set_interrupts(uint32_t mask, bool on) {
    registers_.interrupts = on ? registers_.interrupts | mask : registers_.interrupts & ~mask;
    raise(0);
}

void Ucpd::clear_flags(uint32_t mask) {
    // The receive error belongs to the message that ended, so clearing the message end clears it
    // too.
    registers_.flags &= ~(mask & kMessageEnd ? mask | kRxError : mask);
    raise(0);
}

void Ucpd::send_message(uint32_t ordered_set, uint16_t size) {
    registers_.tx_ordered_set = ordered_set;
    registers_.tx_size = size;
    // Asks only for the clock and the enable bit. If either is missing, the size and ordered set
    // are stored but nothing is sent.
    if (has(0)) tx_timer_.start(duration(size));
}

void Ucpd::send_hard_reset() {
    // Size zero is the mark by which finish_transmission() knows a hard reset.
    send_message(0, 0);
}

bool Ucpd::has(uint32_t controls) const {
    // The enable bit is added to every question, so callers name only what they need besides it.
    controls |= kEnable;
    return is_clocked(Peripheral::Ucpd1) && (registers_.control & controls) == controls;
}

bool Ucpd::reaches_partner() const {
    // Only the wire chosen for the PHY counts, and level 0 on it means that nobody is there.
    const uint8_t level = registers_.control & kPhyOnCc2 ? wires_.cc2 : wires_.cc1;
    return level != 0 && registers_.bit_rate_fits && !registers_.dead_battery;
}

void Ucpd::detect() {
    // Without pull-downs or detectors, the firmware goes on seeing the last levels.
    if (!has(kSinkPullDowns) || registers_.control & kDetectorsOff) return;
    // The new levels are stored before the flags rise. A change that was undone within the
    // debounce time compares equal and raises nothing.
    const CcState before = std::exchange(registers_.cc, wires_);
    if (before.cc1 != wires_.cc1) raise(kCc1Event);
    if (before.cc2 != wires_.cc2) raise(kCc2Event);
}

void Ucpd::finish_transmission() {
    if (registers_.tx_size == 0) {
        if (reaches_partner()) partner_.on_hard_reset();
        return;
    }
    if (jammed_ > 0) {
        // Each jam uses up one message, not a hard reset. It returns before the pull, so the
        // payload is not taken from the DMA request.
        --jammed_;
        return raise(kMessageDiscarded);
    }
    // With transmit DMA off, nothing is pulled. The message still counts as sent, but the size
    // check below keeps an incomplete one from the partner.
    const auto bytes = dma_request(kTxDmaRequest).pull(has(kTxDma) ? registers_.tx_size : 0);
    // Raised before the partner gets the message, so the flag is already set when the partner
    // reacts.
    raise(kMessageSent);
    if (reaches_partner() && registers_.tx_ordered_set == kSop &&
        bytes.size() == registers_.tx_size) {
        partner_.on_message({bytes.begin(), bytes.end()});
    }
}

void Ucpd::raise(uint32_t flags) {
    registers_.flags |= flags;
    cpu::set_interrupt(kInterruptLine, registers_.flags & registers_.interrupts);
}

} // namespace sim

namespace platform::ucpd {

void set_timing(const Timing& timing) {
    const sim::Access access;
    sim::get<sim::Ucpd>().set_timing(timing);
}

void set_control(uint32_t mask, bool on) {
    const sim::Access access;
    sim::get<sim::Ucpd>().set_control(mask, on);
}

void disable_dead_battery_pull_downs() {
    const sim::Access access;
    sim::get<sim::Ucpd>().release_dead_battery();
}

uint32_t flags(uint32_t mask) {
    const sim::Poll poll;
    return sim::get<sim::Ucpd>().flags() & mask;
}

void clear_flags(uint32_t mask) {
    const sim::Access access;
    sim::get<sim::Ucpd>().clear_flags(mask);
}

void set_interrupts(uint32_t mask, bool on) {
    const sim::Access access;
    sim::get<sim::Ucpd>().set_interrupts(mask, on);
}

CcState cc_state() {
    const sim::Poll poll;
    return sim::get<sim::Ucpd>().cc_state();
}

uint8_t received_ordered_set() {
    const sim::Poll poll;
    return 0; // No cable plug speaks on this line, so everything begins with SOP.
}

void send_message(uint32_t ordered_set, uint16_t payload_size) {
    const sim::Access access;
    sim::get<sim::Ucpd>().send_message(ordered_set, payload_size);
}

void send_hard_reset() {
    const sim::Access access;
    sim::get<sim::Ucpd>().send_hard_reset();
}

} // namespace platform::ucpd
