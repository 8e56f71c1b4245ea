#include "applications/services/power/power_usb_pd.h"

namespace {

constexpr char TAG[] = "UsbPD";

constexpr uint32_t kCcPollMs = 500;
/// A source ends a programmable contract that is not renewed within 15 s.
constexpr uint32_t kPpsKeepAliveMs = 10'000;
constexpr uint8_t kHardResetsTolerated = 2;

enum PdCClineLevel : uint8_t {
    PdCClineLevelNC,
    PdCClineLevelUsb500ma,
    PdCClineLevel1500ma,
    PdCClineLevel3000ma,
};

uint32_t passive_current(uint8_t level) {
    if (level == PdCClineLevel3000ma) return 3000;
    return level == PdCClineLevel1500ma ? 1500 : 500;
}

struct Attachment {
    uint8_t line = 0;
    uint8_t level = PdCClineLevelNC;
};

/// A source shows on exactly one line; on both, it is an accessory.
Attachment choose_line(platform::ucpd::CcState state) {
    if (state.cc1 && !state.cc2) return {1, state.cc1};
    if (state.cc2 && !state.cc1) return {2, state.cc2};
    return {};
}

} // namespace

PowerUsbPd::PowerUsbPd(vesk::EventLoop& loop, Listener listener)
    : listener_{std::move(listener)},
      message_queue_{loop, 16, std::bind_front(&PowerUsbPd::power_usb_pd_msg_handler, this)},
      cc_poll_timer_{loop, VeskEventLoopTimerTypePeriodic, [this] { port_.poll_cc(); }},
      pps_keep_alive_timer_{loop, VeskEventLoopTimerTypeOnce, [this] {
                                pps_keep_alive_ = true;
                                pd_send_request(req_voltage_, req_current_);
                            }} {}

void PowerUsbPd::power_usb_pd_start() {
    vesk_check(!std::exchange(started_, true));
    pd_reset_source(port_.start());
    cc_poll_timer_.start(kCcPollMs);
}

void PowerUsbPd::pd_reset_source(platform::ucpd::CcState state) {
    const auto [line, level] = choose_line(state);
    pd_cc_line_change(line, level);
    // The source made its offer long ago and has given up; this makes it start over.
    if (line) port_.send_hard_reset();
}

void PowerUsbPd::power_usb_pd_msg_handler(const PdMessage& message) {
    switch (message.event) {
    case PdEventIdCCState:
        if (const auto [line, level] = choose_line(message.cc_state); line != caps_.cc_line) {
            VESK_LOG_D(TAG, "CC change line:%u level:%u", line, level);
            pd_cc_line_change(line, level);
        }
        break;
    case PdEventIdRxDone:
        if (!caps_.cc_line) break;
        if (message.ord_set_type == PdOrdSetSOP0) {
            pd_msg_parse_sop0(pd_packet_parse(message.data));
        } else {
            VESK_LOG_W(TAG, "Unknown Ordered Set type %u", message.ord_set_type);
        }
        break;
    case PdEventIdRxError: VESK_LOG_W(TAG, "Rx error"); break;
    case PdEventIdHrst: on_hard_reset(); break;
    }
}

void PowerUsbPd::pd_cc_line_change(uint8_t line, uint8_t level) {
    forget_contract();
    hrst_count_ = 0;
    if (line) {
        port_.attach(line);
    } else {
        port_.detach();
    }
    caps_ = {.passive_mode_current = passive_current(level), .cc_line = line};
    listener_(kDefaultVoltage, caps_.passive_mode_current);
}

void PowerUsbPd::forget_contract() {
    req_cap_id_ = 0;
    req_voltage_ = kDefaultVoltage;
    req_current_ = 0;
    pps_keep_alive_ = false;
    pps_keep_alive_timer_.stop();
    caps_.cap_id_current = 0;
}

void PowerUsbPd::on_hard_reset() {
    forget_contract();
    VESK_LOG_W(TAG, "HRST");
    if (++hrst_count_ > kHardResetsTolerated) pd_fallback();
}

/// Lasts until the cable is plugged in anew.
void PowerUsbPd::pd_fallback() {
    hrst_count_ = 0;
    port_.detach();
    caps_.cap_number = 0;
    listener_(kDefaultVoltage, caps_.passive_mode_current);
    VESK_LOG_W(TAG, "Fallback to passive mode");
}

void PowerUsbPd::pd_msg_parse_sop0(const PdPacket& packet) {
    const PdHeaderSop0& header = packet.header;
    if (!header.is_from_source()) return;

    if (header.extended) {
        refuse("Unsupported ext msg", header.msg_type);
    } else if (header.nb_objects == 0) {
        if (!handle_control_message(header.msg_type)) {
            refuse("Unsupported control msg", header.msg_type);
        }
    } else if (header.msg_type == PdDataSourceCapabilities) {
        caps_.cap_number = pd_msg_parse_capabilities(packet, caps_.cap);
        pd_send_request(kDefaultVoltage, 0);
    } else {
        refuse("Unsupported data msg", header.msg_type);
    }
}

bool PowerUsbPd::handle_control_message(uint8_t type) {
    switch (type) {
    case PdControlGoodCrc: port_.advance_message_id(); return true;
    case PdControlAccept: caps_.cap_id_current = req_cap_id_; return true;
    case PdControlPsReady:
        if (!std::exchange(pps_keep_alive_, false) && caps_.cap_id_current) {
            listener_(req_voltage_, req_current_);
        }
        return true;
    case PdControlGetSinkCap:
        port_.send(
            {{.msg_type = PdDataSinkCapabilities, .nb_objects = 2},
             {pd_sink_power_data_object(5000, 3000), pd_sink_power_data_object(9000, 3000)}});
        return true;
    default: return false;
    }
}

void PowerUsbPd::refuse(const char* complaint, uint8_t type) {
    const bool is_modern = port_.source_revision() >= PdRevision30;
    port_.send({.header = {.msg_type = is_modern ? PdControlNotSupported : PdControlReject}});
    VESK_LOG_W(TAG, "%s %u", complaint, type);
}

void PowerUsbPd::pd_send_request(uint32_t voltage_mv, uint32_t current_ma) {
    const PowerPdSupply* supply =
        pd_choose_supply({caps_.cap.data(), caps_.cap_number}, voltage_mv, current_ma);
    if (!supply) return;

    req_cap_id_ = supply->pdo_id;
    req_voltage_ = voltage_mv;
    req_current_ = current_ma ? current_ma : supply->current_max;
    port_.send({{.msg_type = PdDataRequest, .nb_objects = 1},
                {pd_request_object(*supply, req_voltage_, req_current_)}});

    if (supply->is_fixed) {
        VESK_LOG_D(TAG, "Request fixed cap %u", req_cap_id_);
        pps_keep_alive_timer_.stop();
        pps_keep_alive_ = false;
    } else {
        VESK_LOG_D(TAG, "Request PPS cap %u", req_cap_id_);
        pps_keep_alive_timer_.start(kPpsKeepAliveMs);
    }
}
