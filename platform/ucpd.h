/// UCPD1: the Type-C detectors and the Power Delivery transceiver. Payloads move by DMA; the
/// peripheral adds and checks preamble, ordered set and CRC.
#pragma once

#include <cstdint>

namespace platform::ucpd {

constexpr uint8_t kTxDmaRequest = 90;
constexpr uint8_t kRxDmaRequest = 91;

/// Dividers and counts as the configuration register holds them.
struct Timing {
    uint8_t prescaler = 0;
    uint8_t transition_window = 0;
    uint8_t inter_frame_gap = 0;
    uint8_t half_bit_divider = 0;
};

/// Switches of the configuration and control registers; all are off after a reset.
enum Control : uint32_t {
    kEnable = 1U << 0,
    kSinkPullDowns = 1U << 1, ///< Both CC lines enabled, in the analog mode of a sink.
    kDetectorsOff = 1U << 2,  ///< While set, the CC states are frozen and raise no event.
    kPhyOnCc2 = 1U << 3,
    kReceiver = 1U << 4,
    kReceiveSop = 1U << 5,
    kReceiveHardReset = 1U << 6,
    kRxDma = 1U << 7,
    kTxDma = 1U << 8,
};

/// Status bits; the same bits enable the interrupt.
enum Flag : uint32_t {
    kCc1Event = 1U << 0,
    kCc2Event = 1U << 1,
    kMessageSent = 1U << 2,
    kMessageDiscarded = 1U << 3, ///< The line was busy.
    kOrderedSetDetected = 1U << 4,
    kMessageEnd = 1U << 5,
    kRxError = 1U << 6, ///< Comes with `kMessageEnd`, and goes with it.
    kRxOverrun = 1U << 7,
    kHardResetReceived = 1U << 8,
};

/// Voltage states: 0 nothing there, then 1 to 3 for the current that the source advertises.
struct CcState {
    uint8_t cc1 = 0;
    uint8_t cc2 = 0;

    bool operator==(const CcState&) const = default;
};

/// Only while the peripheral is off.
void set_timing(const Timing& timing);
void set_control(uint32_t mask, bool on);
/// Hands the CC lines over from the resistors that hold them while the chip has no power.
void disable_dead_battery_pull_downs();

/// Those flags of `mask` that are set.
uint32_t flags(uint32_t mask);
void clear_flags(uint32_t mask);
void set_interrupts(uint32_t mask, bool on);

CcState cc_state();
/// The kind of ordered set that began the last message; 0 is SOP.
uint8_t received_ordered_set();

/// Sends four K-codes, then `payload_size` bytes from the transmit DMA channel.
void send_message(uint32_t ordered_set, uint16_t payload_size);
void send_hard_reset();

} // namespace platform::ucpd
