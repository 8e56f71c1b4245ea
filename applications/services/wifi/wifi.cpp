#include "applications/services/wifi/wifi_i.h"
#include "applications/services/wifi/wifi_state.h"
#include "lib/toolbox/text.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "WifiSrv";

constexpr VeskWait kSendTimeoutMs = 5000;
constexpr VeskWait kPriorityTimeoutMs = 10;
constexpr VeskWait kResponseQueueTimeoutMs = 200;
constexpr uint32_t kInitRetryDelayMs = 10'000;

/// How long the co-processor may take to answer each request that is sent. A join takes the
/// longest; the simulated radio needs 1.2 s for a scan and 0.4 s for a join.
uint32_t answer_time_limit_ms(WifiRequestType type) {
    switch (type) {
    case WifiRequestTypeInit:
    case WifiRequestTypeScan: return 10'000;
    case WifiRequestTypeConnect: return 20'000;
    default: return 5000;
    }
}

/// Work on this side that touches the card: saving or forgetting the network.
constexpr uint32_t kSettingsTimeLimitMs = 5000;

/// The co-processor tries to get a lost network back for two minutes, and then gives it up. From
/// then on, and after a failed join at start, the network is tried again at growing intervals: a
/// router that restarts comes back soon, one that is away for long may be tried less often.
constexpr uint32_t kFirstRejoinDelayMs = 15'000;
constexpr uint32_t kLongestRejoinDelayMs = 240'000;

std::string dhcp_hostname(const char* device_name) {
    constexpr char kProduct[] = "KELMO Strip";
    return std::string_view{device_name} == kProduct ? kProduct
                                                     : vesk::format("%s %s", kProduct, device_name);
}

void wifi_print_connection_info(const WifiInfo& info) {
    const WifiIpv4Settings& ip4 = info.ip_config.ip4;
    VESK_LOG_I(
        TAG,
        "Connection success\r\n\tSSID:\t\t%s\r\n\tIPv4 address:\t%s\r\n\tIPv4 gateway:\t%s\r\n"
        "\tIPv4 mask:\t%s\r\n\tDNS address:\t%s\r\n",
        info.ssid, wifi_format_ipv4(ip4.address).c_str(), wifi_format_ipv4(ip4.gateway).c_str(),
        wifi_format_ipv4(ip4.mask).c_str(), wifi_format_ipv4(ip4.dns).c_str());
}

} // namespace

uint32_t wifi_request_time_limit_ms(WifiRequestType type) {
    const auto exchange = [](WifiRequestType sent) {
        return kSendTimeoutMs + answer_time_limit_ms(sent);
    };
    switch (type) {
    case WifiRequestTypeForget: return kSettingsTimeLimitMs;
    // A join whose DHCP fails ends with a Disconnect.
    case WifiRequestTypeConnect:
        return exchange(type) + kWifiDhcpTimeoutMs + kSettingsTimeLimitMs +
               exchange(WifiRequestTypeDisconnect);
    default: return exchange(type);
    }
}

Wifi::Wifi()
    : priority_queue_{event_loop, 1, [this](WifiRequestType type) { take_up_priority(type); }},
      response_queue_{event_loop, 4,
                      [this](const WifiResponse& response) { wifi_process_response(response); }},
      event_queue_{event_loop, 4, [this](const DeviceNameInfo& device) {
                       wifi_net_set_hostname(&net_, dhcp_hostname(device.name));
                   }} {
    power_events_ = wifi_power_init(this);
    api_watch_ =
        event_loop.watch(api_queue.handle(), VeskEventLoopEventIn | VeskEventLoopEventFlagEdge,
                         [this] { wifi_pending_request_callback(); });

    const vesk::Record<DeviceName> device_name{"device_name"};
    name_changes_ = vesk::observe<DeviceNameInfo>(
        device_name_get_state(device_name.get()), [this](const DeviceNameInfo& device) {
            if (!event_queue_.put(device, 0)) VESK_LOG_W(TAG, "Failed to deliver event");
        });
    link_changes_ =
        vesk::observe<IntercomStatus>(intercom_get_state(intercom_.get()),
                                      [this](IntercomStatus status) { on_link_status(status); });
}

// On the link's threads

void Wifi::on_link_status(IntercomStatus status) {
    if (status == IntercomStatusUnknown) return;
    const auto type = status == IntercomStatusOk ? WifiRequestTypeInit : WifiRequestTypeDeinit;
    if (!priority_queue_.put(type, kPriorityTimeoutMs)) {
        VESK_LOG_E(TAG, "Priority request timed out");
    }
}

void Wifi::on_control_frame(const void* data, size_t size, void* context) {
    vesk_check(size == sizeof(WifiResponse));
    VeskMessageQueue* const queue = static_cast<Wifi*>(context)->response_queue_.handle();
    if (vesk_message_queue_put(queue, data, kResponseQueueTimeoutMs) != VeskStatusOk) {
        VESK_LOG_E(TAG, "BUG: response queue overrun");
    }
}

// Requests

void Wifi::wifi_pending_request_callback() {
    if (current_) return;
    if (scheduled_) {
        current_ = std::exchange(scheduled_, {});
    } else if (WifiMessage message;
               vesk_message_queue_peek(api_queue.handle(), &message, 0) == VeskStatusOk) {
        current_ = message;
    }
    if (!current_) return;
    // Its caller has given up, and would not learn of the outcome.
    if (current_->reply && current_->reply->is_abandoned()) {
        wifi_api_unlock(WifiStatusTimeout);
    } else {
        wifi_process_request();
    }
}

void Wifi::take_up_priority(WifiRequestType type) {
    if (current_) {
        response_queue_.reset();
        wifi_api_unlock(WifiStatusError);
    }
    current_ = WifiMessage{.request_type = type};
    wifi_process_request();
}

void Wifi::wifi_process_request() {
    const WifiRequestType type = current_->request_type;
    const bool is_owners_choice = type == WifiRequestTypeConnect ||
                                  type == WifiRequestTypeDisconnect ||
                                  type == WifiRequestTypeForget;
    if (current_->reply && is_owners_choice) {
        // Whatever the gate says: a disconnection asked for between two tries ends the tries.
        keeps_network_ = false;
        rejoin_timer_.stop();
    }

    const WifiStatus gate =
        wifi_state_check_request_type(state.get().state, current_->request_type);
    if (gate != WifiStatusOk) {
        log_failure(gate);
        return wifi_api_unlock(gate);
    }

    const WifiCredentials& credentials = current_->connect_message.credentials;
    switch (current_->request_type) {
    case WifiRequestTypeInit:
        VESK_LOG_I(TAG, "Initializing");
        control_channel_ = intercom_channel_open(intercom_.get(), IntercomChannelIdWifiControl,
                                                 on_control_frame, this);
        return send_request();
    case WifiRequestTypeConnect:
        state.edit([&](WifiInfo& info) {
            wifi_state_transition(&info, WifiStateConnecting);
            text_copy(info.ssid, credentials.ssid);
            info.security_mode = credentials.security_mode;
        });
        VESK_LOG_I(TAG, "Connecting to \"%s\"", credentials.ssid);
        return send_request();
    case WifiRequestTypeDisconnect:
        VESK_LOG_I(TAG, "Disconnecting");
        move_to(WifiStateDisconnecting);
        return send_request();
    case WifiRequestTypeForget:
        VESK_LOG_I(TAG, "Forgetting saved network");
        return wifi_api_unlock(wifi_settings_reset() ? WifiStatusOk : WifiStatusError);
    case WifiRequestTypeDeinit:
        VESK_LOG_W(TAG, "Deinitializing due to error");
        // The next start of the link joins the saved network again.
        keeps_network_ = false;
        rejoin_timer_.stop();
        take_down(WifiStateUnknown);
        return wifi_api_unlock(WifiStatusOk);
    default: return send_request();
    }
}

void Wifi::send_request() {
    const WifiRequest request =
        wifi_request_encode(current_->request_type, current_->connect_message.credentials);
    if (intercom_tx(control_channel_, request.data(), request.size(), kSendTimeoutMs) !=
        request.size()) {
        return fail_request(WifiStatusTimeout);
    }
    answer_timer_.start(answer_time_limit_ms(current_->request_type));
}

void Wifi::stop_waiting_for_answer() {
    answer_timer_.stop();
}

void Wifi::on_unanswered() {
    if (!current_) return;
    const WifiRequestType type = current_->request_type;
    VESK_LOG_W(TAG, "No answer to request type: %d", type);
    fail_request(WifiStatusTimeout);
    if (type == WifiRequestTypeInit) init_retry_timer_.start(kInitRetryDelayMs);
}

void Wifi::retry_init() {
    const bool is_link_up =
        vesk::value_of<IntercomStatus>(intercom_get_state(intercom_.get())) == IntercomStatusOk;
    if (is_link_up && state.get().state == WifiStateUnknown) take_up_priority(WifiRequestTypeInit);
}

void Wifi::fail_request(WifiStatus status) {
    log_failure(status);
    const WifiRequestType type = current_->request_type;
    // A passphrase that the network refuses stays wrong until the owner enters another.
    if (status == WifiStatusAuthenticationFailed) keeps_network_ = false;
    if (type == WifiRequestTypeConnect || type == WifiRequestTypeDisconnect) {
        take_down(WifiStateDisconnected);
    }
    wifi_api_unlock(status);
}

void Wifi::log_failure(WifiStatus status) const {
    VESK_LOG_E(TAG, "Request type: %d failed with status: %d", current_->request_type, status);
}

void Wifi::wifi_api_unlock(WifiStatus status) {
    stop_waiting_for_answer();
    const WifiMessage message = *std::exchange(current_, {});
    if (message.reply) {
        api_queue.get(0);
        message.reply->value.status = message.verdict.value_or(status);
        message.reply->fulfil();
    }
    event_loop.pend([this] { wifi_pending_request_callback(); });
}

// Responses and reports

void Wifi::wifi_process_response(const WifiResponse& response) {
    if (response.type() == WifiRequestTypeBackendInfo) {
        return process_report(response.backend_info());
    }
    if (!current_ || current_->request_type != response.type()) {
        VESK_LOG_W(TAG, "Dropping a response of type %d that nobody waits for", response.type());
        return;
    }
    stop_waiting_for_answer();
    if (response.status() != WifiStatusOk) return fail_request(response.status());

    switch (response.type()) {
    case WifiRequestTypeInit:
        wifi_net_init(&net_, intercom_.get(), response.mac_address());
        move_to(WifiStateDisconnected);
        auto_connect();
        break;
    case WifiRequestTypeScan:
        if (WifiReply::Slot* const reply = current_->reply) {
            reply->value.count = response.scan_results(
                std::span{reply->value.networks}.first(current_->scan_max_count));
        }
        break;
    case WifiRequestTypeConnect: return finish_connect();
    default: take_down(WifiStateDisconnected);
    }
    wifi_api_unlock(WifiStatusOk);
}

void Wifi::finish_connect() {
    if (!bring_up(current_->connect_message.ip_config)) {
        current_->request_type = WifiRequestTypeDisconnect;
        current_->verdict = WifiStatusConfigurationFailed;
        return wifi_process_request();
    }
    if (!wifi_settings_save(current_->connect_message)) {
        VESK_LOG_E(TAG, "Failed to save the network");
    }
    wifi_print_connection_info(state.get());
    wifi_api_unlock(WifiStatusOk);
}

void Wifi::process_report(const WifiBackendInfo& report) {
    const WifiInfo info = state.get();
    if (info.state == WifiStateConnected && report.link_state == WifiLinkStateLost) {
        VESK_LOG_W(TAG, "Disconnected from \"%s\", trying to reconnect", info.ssid);
        take_down(WifiStateReconnecting);
    } else if (info.state == WifiStateReconnecting &&
               report.link_state == WifiLinkStateAssociated) {
        VESK_LOG_I(TAG, "Reconnected to \"%s\"", info.ssid);
        if (bring_up(info.ip_config)) {
            wifi_print_connection_info(state.get());
        } else {
            scheduled_ = WifiMessage{.request_type = WifiRequestTypeDisconnect};
            wifi_pending_request_callback();
        }
    } else if (info.state == WifiStateReconnecting && report.link_state == WifiLinkStateGivenUp) {
        move_to(WifiStateDisconnected);
    }
    state.edit([&](WifiInfo& edited) { wifi_state_update_backend_info(&edited, report); });
}

void Wifi::auto_connect() {
    const WifiSettings settings = wifi_settings_load();
    if (settings.credentials.ssid[0] == '\0') {
        VESK_LOG_I(TAG, "No SSID specified");
    } else {
        keeps_network_ = true;
        scheduled_ =
            WifiMessage{.request_type = WifiRequestTypeConnect, .connect_message = settings};
    }
}

void Wifi::rejoin_later() {
    rejoin_delay_ms_ = std::clamp(2 * rejoin_delay_ms_, kFirstRejoinDelayMs, kLongestRejoinDelayMs);
    rejoin_timer_.start(rejoin_delay_ms_);
}

void Wifi::rejoin() {
    if (!keeps_network_ || state.get().state != WifiStateDisconnected) return;
    auto_connect();
    wifi_pending_request_callback();
}

// The interface and the state, which move together

bool Wifi::bring_up(const WifiIpConfig& ip_config) {
    if (!wifi_net_up(&net_, ip_config)) return false;
    const WifiIpConfig in_effect = wifi_net_get_ip_config(&net_);
    state.edit([&](WifiInfo& info) {
        wifi_state_transition(&info, WifiStateConnected);
        info.ip_config = in_effect;
    });
    keeps_network_ = true;
    rejoin_delay_ms_ = 0;
    return true;
}

void Wifi::take_down(WifiState new_state) {
    wifi_net_down(&net_);
    move_to(new_state);
}

void Wifi::move_to(WifiState new_state) {
    state.edit([&](WifiInfo& info) { wifi_state_transition(&info, new_state); });
    if (new_state == WifiStateDisconnected && keeps_network_) rejoin_later();
}

int32_t wifi_srv(void*) {
    const auto wifi = std::make_unique<Wifi>();
    vesk_record_create("wifi", wifi.get());
    wifi->event_loop.run();
    return 0;
}
