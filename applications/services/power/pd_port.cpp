#include "applications/services/power/pd_port.h"

#include "vesk_hal/bus.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/resources.h"

namespace dma = platform::dma;
namespace ucpd = platform::ucpd;

namespace {

constexpr uint32_t kCcEvents = ucpd::kCc1Event | ucpd::kCc2Event;
constexpr uint32_t kTxEnded = ucpd::kMessageSent | ucpd::kMessageDiscarded;
constexpr uint32_t kMessageEvents = ucpd::kOrderedSetDetected | ucpd::kMessageEnd | kTxEnded;

/// Sync-1 three times, then Sync-2.
constexpr uint32_t kOrderedSetSop = 0x8E318;

constexpr uint32_t kFirstEventTimeoutMs = 10;
constexpr uint32_t kTxTimeoutMs = 20;

uint32_t allocate_channel(uint8_t request, dma::Direction direction) {
    uint32_t channel = 0;
    vesk_check(vesk_hal_dma_allocate_gpdma_channel(&channel));
    dma::configure(channel,
                   {.request = request, .direction = direction, .priority = dma::Priority::High});
    return channel;
}

void stop_channel(uint32_t channel) {
    if (dma::is_enabled(channel)) dma::suspend(channel);
    dma::reset(channel);
}

} // namespace

void PdPort::ucpd_dma_init() {
    rx_dma_ch_ = allocate_channel(ucpd::kRxDmaRequest, dma::Direction::PeripheralToMemory);
    tx_dma_ch_ = allocate_channel(ucpd::kTxDmaRequest, dma::Direction::MemoryToPeripheral);
}

void PdPort::ucpd_init() {
    vesk_hal_gpio_init_simple(&gpio_ucpd_cc1, GpioModeAnalog);
    vesk_hal_gpio_init_simple(&gpio_ucpd_cc2, GpioModeAnalog);
    vesk_hal_bus_enable(VeskHalBusUCPD1);
    vesk_hal_bus_enable(VeskHalBusCRC);
    ucpd::set_timing(
        {.prescaler = 1, .transition_window = 9, .inter_frame_gap = 14, .half_bit_divider = 13});
    ucpd_dma_init();

    ucpd::set_interrupts(kCcEvents | ucpd::kHardResetReceived, true);
    ucpd::set_control(ucpd::kReceiveSop | ucpd::kReceiveHardReset, true);
    ucpd::disable_dead_battery_pull_downs();
    ucpd::set_control(ucpd::kEnable, true);
    ucpd::set_control(ucpd::kSinkPullDowns | ucpd::kRxDma | ucpd::kTxDma, true);
}

ucpd::CcState PdPort::start() {
    ucpd_init();
    // The first event says that the detectors have settled. With nothing attached there is none.
    for (const vesk::Deadline deadline{kFirstEventTimeoutMs};
         !ucpd::flags(kCcEvents) && !deadline.expired();) {
        vesk_delay_tick(1);
    }
    ucpd::set_control(ucpd::kDetectorsOff, true);
    ucpd::clear_flags(kCcEvents);
    const ucpd::CcState state = cc_irq_last_ = ucpd::cc_state();
    vesk_hal_interrupt_set_isr_ex(
        VeskHalInterruptIdUCPD1, VeskHalInterruptPriorityHighest,
        [](void* self) { static_cast<PdPort*>(self)->ucpd_irq_handler(); }, this);
    return state;
}

void PdPort::poll_cc() {
    ucpd::set_control(ucpd::kDetectorsOff, false);
}

void PdPort::attach(uint8_t line) {
    detach();
    ucpd::set_control(ucpd::kPhyOnCc2, line == 2);
    tx_msg_id_ = 0;
    src_rev_id_ = PdRevision30;
    arm_rx_dma();
    ucpd::clear_flags(kMessageEvents);
    ucpd::set_interrupts(kMessageEvents, true);
    ucpd::set_control(ucpd::kReceiver, true);
}

void PdPort::detach() {
    ucpd::set_control(ucpd::kReceiver, false);
    ucpd::set_interrupts(kMessageEvents, false);
    stop_channel(rx_dma_ch_);
    tx_idle_sem_.release();
}

void PdPort::send(PdPacket packet) {
    // A transmission that has not ended by then never will: the transmitter is ours either way.
    tx_idle_sem_.acquire(kTxTimeoutMs);
    packet.header.msg_id = tx_msg_id_;
    ucpd_transmit(packet);
}

void PdPort::send_hard_reset() {
    ucpd::send_hard_reset();
}

void PdPort::ucpd_transmit(PdPacket packet) {
    packet.header.revision = src_rev_id_;
    stop_channel(tx_dma_ch_);
    const size_t size = pd_packet_write(packet, tx_buf_);
    dma::set_source(tx_dma_ch_, tx_buf_.data(), size);
    dma::enable(tx_dma_ch_);
    ucpd::send_message(kOrderedSetSop, static_cast<uint16_t>(size));
}

void PdPort::arm_rx_dma() {
    dma::set_destination(rx_dma_ch_, rx_msg_.data.data(), rx_msg_.data.size());
    dma::enable(rx_dma_ch_);
}

void PdPort::ucpd_irq_handler() {
    const uint32_t flags = ucpd::flags(UINT32_MAX);
    ucpd::clear_flags(flags);

    if (flags & kCcEvents) on_cc_event();
    if (flags & (kTxEnded | ucpd::kHardResetReceived)) tx_idle_sem_.release();
    if (flags & ucpd::kOrderedSetDetected) rx_msg_.ord_set_type = ucpd::received_ordered_set();
    if (flags & ucpd::kMessageEnd) on_message_end(flags);
    if (flags & ucpd::kHardResetReceived) events_.put({.event = PdEventIdHrst}, 0);
}

void PdPort::on_cc_event() {
    const ucpd::CcState state = ucpd::cc_state();
    // Messages on the line would set the detectors off all the time.
    ucpd::set_control(ucpd::kDetectorsOff, true);
    if (std::exchange(cc_irq_last_, state) != state) {
        events_.put({.event = PdEventIdCCState, .cc_state = state}, 0);
    }
}

void PdPort::on_message_end(uint32_t flags) {
    stop_channel(rx_dma_ch_);
    if (flags & ucpd::kRxError) {
        events_.put({.event = PdEventIdRxError}, 0);
    } else {
        queue_message();
    }
    arm_rx_dma();
}

void PdPort::queue_message() {
    const PdHeaderSop0 header = pd_packet_parse(rx_msg_.data).header;
    const bool is_sop = rx_msg_.ord_set_type == PdOrdSetSOP0;
    if (is_sop && header.is_from_source()) src_rev_id_ = header.revision;

    if (!is_sop || !pd_is_ack_required(header)) {
        events_.put(rx_msg_, 0);
    } else if (events_.space() > 0 && tx_idle_sem_.acquire(0)) {
        // Taken and acknowledged, or neither: then the source repeats it.
        events_.put(rx_msg_, 0);
        ucpd_transmit({.header = {.msg_type = PdControlGoodCrc, .msg_id = header.msg_id}});
    }
}
