/// The USB Power Delivery sink: follows the cable and negotiates contracts.
///
/// It lives on its owner's event loop, and only that thread may call it, so neither ever has to
/// queue anything for the other.
#pragma once

#include "applications/services/power/pd_port.h"

/// What is known of the source.
struct PowerUsbPdCapability {
    uint32_t passive_mode_current = 0; ///< mA that the CC line advertises.
    uint8_t cap_number = 0;
    uint8_t cc_line = 0;        ///< 1 or 2; 0 when nothing is attached.
    uint8_t cap_id_current = 0; ///< `pdo_id` of the accepted supply, or 0.
    std::array<PowerPdSupply, 7> cap{};
};

class PowerUsbPd : vesk::Pinned {
public:
    /// Hears of every new contract and every fall-back to the CC line's current. It may call back.
    using Listener = std::function<void(uint32_t voltage_mv, uint32_t current_ma)>;

    static constexpr uint32_t kDefaultVoltage = 5000;

    PowerUsbPd(vesk::EventLoop& loop, Listener listener);

    /// Once.
    void power_usb_pd_start();
    bool started() const { return started_; }

    /// A current of 0 asks for all that the supply has. Without a fitting supply nothing is sent.
    void pd_send_request(uint32_t voltage_mv, uint32_t current_ma);

    const PowerUsbPdCapability& power_usb_pd_get_capabilities() const { return caps_; }

private:
    void pd_reset_source(platform::ucpd::CcState state);
    void power_usb_pd_msg_handler(const PdMessage& message);
    void pd_cc_line_change(uint8_t line, uint8_t level);
    void pd_fallback();
    void on_hard_reset();
    void forget_contract();
    void pd_msg_parse_sop0(const PdPacket& packet);
    bool handle_control_message(uint8_t type);
    void refuse(const char* complaint, uint8_t type);

    Listener listener_;
    vesk::Inbox<PdMessage> message_queue_;
    PdPort port_{message_queue_};
    vesk::LoopTimer cc_poll_timer_;
    vesk::LoopTimer pps_keep_alive_timer_;

    PowerUsbPdCapability caps_;
    uint8_t req_cap_id_ = 0;
    uint32_t req_voltage_ = kDefaultVoltage;
    uint32_t req_current_ = 0;
    uint8_t hrst_count_ = 0; ///< Since the cable was plugged in.
    bool started_ = false;
    bool pps_keep_alive_ = false; ///< The request under way only renews the contract.
};
