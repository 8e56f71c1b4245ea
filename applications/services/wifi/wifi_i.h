/// The Wi-Fi service from inside.
#pragma once

#include "applications/services/wifi/wifi_net.h"
#include "applications/services/wifi/wifi_protocol.h"
#include "applications/services/wifi/wifi_settings.h"
#include "lib/device_name/device_name.h"
#include "lib/network/network.h"

#include <optional>

/// Where a caller waits for the outcome of its request.
struct WifiReply {
    WifiStatus status = WifiStatusMax;
    VeskApiLock lock;
};

struct WifiMessage {
    WifiRequestType request_type = WifiRequestTypeInit;
    WifiSettings connect_message;
    struct {
        std::span<WifiScanResult> results;
        uint8_t* count = nullptr;
    } scan_message;
    /// Null for the service's own requests, for which nobody waits.
    WifiReply* reply = nullptr;
    /// The outcome, if it was settled before the request's end.
    std::optional<WifiStatus> verdict;
};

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
