/// The Wi-Fi service from inside.
#pragma once

#include "applications/services/wifi/wifi_net.h"
#include "applications/services/wifi/wifi_protocol.h"
#include "applications/services/wifi/wifi_settings.h"
#include "lib/device_name/device_name.h"
#include "lib/network/network.h"

#include <optional>

/// What a caller gets back. The networks of a scan land here, not in the caller's memory, since
/// the caller may have stopped waiting by then.
struct WifiOutcome {
    WifiStatus status = WifiStatusMax;
    std::array<WifiScanResult, kWifiScanMaxCount> networks{};
    uint8_t count = 0;
};

using WifiReply = vesk::Reply<WifiOutcome>;

struct WifiMessage {
    WifiRequestType request_type = WifiRequestTypeInit;
    WifiSettings connect_message;
    uint8_t scan_max_count = 0;
    /// Null for the service's own requests, for which nobody waits.
    WifiReply::Slot* reply = nullptr;
    /// The outcome, if it was settled before the request's end.
    std::optional<WifiStatus> verdict;
};

/// The longest that the service takes over one request of `type`, from when it is taken up until
/// it is complete, whether the co-processor answers or not.
uint32_t wifi_request_time_limit_ms(WifiRequestType type);

/// One request is in progress at a time, from when it is taken up until the co-processor answers.
struct Wifi {
    Wifi();

    vesk::EventLoop event_loop;
    /// A message stays in it until it is completed, which keeps all further callers waiting.
    vesk::Queue<WifiMessage> api_queue{1};
    vesk::State<WifiInfo> state;

private:
    static void on_control_frame(const void* data, size_t size, void* context);
    void on_link_status(IntercomStatus status);

    void wifi_pending_request_callback();
    void take_up_priority(WifiRequestType type);
    void wifi_process_request();
    void send_request();
    void on_unanswered();
    void retry_init();
    void stop_waiting_for_answer();
    void fail_request(WifiStatus status);
    void log_failure(WifiStatus status) const;
    void wifi_api_unlock(WifiStatus status);

    void wifi_process_response(const WifiResponse& response);
    void process_report(const WifiBackendInfo& report);
    void finish_connect();
    bool bring_up(const WifiIpConfig& ip_config);
    void take_down(WifiState new_state);
    void move_to(WifiState new_state);
    void auto_connect();
    void rejoin_later();
    void rejoin();

    vesk::Record<Intercom> intercom_{"intercom"};
    vesk::Record<Network> network_{"network"};
    IntercomChannel* control_channel_ = nullptr;
    WifiNet net_;

    std::optional<WifiMessage> current_;
    /// A co-processor that drops a request must not keep the service from all the others.
    vesk::LoopTimer answer_timer_{event_loop, VeskEventLoopTimerTypeOnce,
                                  [this] { on_unanswered(); }};
    /// A radio that did not answer its initialisation may yet come round.
    vesk::LoopTimer init_retry_timer_{event_loop, VeskEventLoopTimerTypeOnce,
                                      [this] { retry_init(); }};
    /// The service's own next request. It goes before the callers'.
    std::optional<WifiMessage> scheduled_;

    /// Whether the saved network is to be joined again when it is lost: from the start on, or once
    /// joined, until the owner asks for something else.
    bool keeps_network_ = false;
    uint32_t rejoin_delay_ms_ = 0;
    vesk::LoopTimer rejoin_timer_{event_loop, VeskEventLoopTimerTypeOnce, [this] { rejoin(); }};

    vesk::Inbox<WifiRequestType> priority_queue_;
    vesk::Inbox<WifiResponse> response_queue_;
    vesk::Inbox<DeviceNameInfo> event_queue_;
    vesk::Subscription api_watch_, power_events_, name_changes_, link_changes_;
};

/// Leaves the network when the device shuts down.
vesk::Subscription wifi_power_init(Wifi* wifi);
