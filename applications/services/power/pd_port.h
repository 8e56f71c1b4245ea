/// The Type-C port under the Power Delivery sink: the UCPD peripheral, its DMA and its interrupt,
/// which acknowledges messages by itself. For one thread; everything that happens reaches that
/// thread as a `PdMessage`.
#pragma once

#include <atomic>

#include "applications/services/power/pd_protocol.h"
#include "platform/ucpd.h"

enum PdEventId : uint8_t { PdEventIdCCState, PdEventIdRxDone, PdEventIdRxError, PdEventIdHrst };

/// The start of a message that is meant for the port partner; others are for cable plugs.
inline constexpr uint8_t PdOrdSetSOP0 = 0;

struct PdMessage {
    PdEventId event = PdEventIdCCState;
    platform::ucpd::CcState cc_state{};
    uint8_t ord_set_type = PdOrdSetSOP0;
    PdBuffer data{};
};

class PdPort : vesk::Pinned {
public:
    /// Events that find `events` full are dropped, and a message then goes unacknowledged.
    explicit PdPort(vesk::Queue<PdMessage>& events) : events_{events} {}

    /// Switches the port on, once, and returns what is attached. Takes 10 ms at most.
    platform::ucpd::CcState start();
    /// After each CC event the detectors are off, until this is called.
    void poll_cc();

    /// Begins afresh with a source on CC line 1 or 2.
    void attach(uint8_t line);
    void detach();

    /// Fills in revision and id. Waits for the previous transmission, which is a matter of 1 ms.
    void send(PdPacket packet);
    void send_hard_reset();
    /// The source has acknowledged a message, so the next one gets a new id.
    void advance_message_id() { tx_msg_id_ = (tx_msg_id_ + 1) % 8; }

    PdRevision source_revision() const { return src_rev_id_; }

private:
    void ucpd_init();
    void ucpd_dma_init();
    void ucpd_irq_handler();
    void on_cc_event();
    void on_message_end(uint32_t flags);
    void queue_message();
    void arm_rx_dma();
    /// The caller holds `tx_idle_sem_`.
    void ucpd_transmit(PdPacket packet);

    vesk::Queue<PdMessage>& events_;
    vesk::Semaphore tx_idle_sem_{1, 1};
    uint32_t rx_dma_ch_ = 0;
    uint32_t tx_dma_ch_ = 0;
    PdBuffer tx_buf_{};
    uint8_t tx_msg_id_ = 0;
    std::atomic<PdRevision> src_rev_id_ = PdRevision30;

    // The interrupt's own.
    PdMessage rx_msg_{.event = PdEventIdRxDone};
    platform::ucpd::CcState cc_irq_last_;
};
