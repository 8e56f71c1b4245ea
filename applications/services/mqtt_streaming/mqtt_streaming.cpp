#include "applications/services/mqtt_streaming/mqtt_streaming.h"

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/state_publisher/state_publisher.h"
#include "lib/toolbox/json.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr char TAG[] = "MqttStreaming";
constexpr uint32_t kDefaultExpiryS = 60;
constexpr uint32_t kFrameIntervalMs = 500;
constexpr uint32_t kRequestsWaiting = 1;

/// Half the range of the tick, so that a span of time still compares across its wrap.
uint32_t round_saturated(double value) {
    return std::lround(std::min<double>(value, INT32_MAX));
}

struct StartRequest {
    RateLimiterLimit limit;
    uint32_t expiry_ms;
    std::string response_topic;
};

/// All that has arrived since the service last looked, folded into what it amounts to. So the MQTT
/// thread never waits for this one, which may be waiting for it by way of the publisher.
struct Requests {
    bool stop = false;
    std::optional<StartRequest> then_start{};
};

class MqttStreamingSrv {
public:
    void run() {
        event_loop_.on_custom_event([this](uint32_t) { serve_requests(); });
        const vesk::Subscription events = vesk::subscribe<MqttEvent>(
            mqtt_get_pubsub(mqtt_.get()), [this](const MqttEvent& event) { on_event(event); });
        mqtt_subscribe(mqtt_.get(), MqttQosAtLeastOnce, "stream-request",
                       [this](const MqttMessage* message) { on_message(message); });
        event_loop_.run();
    }

private:
    // On the MQTT thread

    void on_event(const MqttEvent& event) {
        if (event.type != MqttEventTypeStatusChanged) return;
        if (event.status_changed.status != MqttStatusNotConnected) return;
        VESK_LOG_E(TAG, "Connection lost");
        request_stop();
    }

    void on_message(const MqttMessage* message) {
        const std::string_view payload = mqtt_message_get_data(message);
        uint32_t expiry_s = kDefaultExpiryS;
        mqtt_message_get_integer_property(message, MqttPropertyTypeExpiryInterval, &expiry_s);
        if (payload.empty() || expiry_s == 0) return request_stop();

        StartRequest start{parse_rate_limit(payload), round_saturated(expiry_s * 1000.0), {}};
        std::string topic;
        mqtt_message_get_string_property(message, MqttPropertyTypeResponseTopic, &topic);
        // Nothing could be sent there.
        if (!topic.empty() && !mqtt_topic_name_is_valid(topic)) {
            VESK_LOG_E(TAG, "Bad response topic");
            return;
        }
        const vesk::Lock lock{mutex_};
        if (requests_.then_start) start.response_topic = requests_.then_start->response_topic;
        if (!topic.empty()) start.response_topic = std::move(topic);
        requests_.then_start = std::move(start);
        event_loop_.raise(kRequestsWaiting);
    }

    void request_stop() {
        const vesk::Lock lock{mutex_};
        requests_ = {.stop = true};
        event_loop_.raise(kRequestsWaiting);
    }

    // On the service's thread

    void serve_requests() {
        const Requests requests = [this] {
            const vesk::Lock lock{mutex_};
            return std::exchange(requests_, {});
        }();
        if (requests.stop) stop("Stop");
        if (requests.then_start) start(*requests.then_start);
    }

    void start(const StartRequest& request) {
        if (!request.response_topic.empty()) {
            const vesk::Lock lock{mutex_};
            response_topic_ = request.response_topic;
        }
        if (state_publisher_handle_ != kStatePublisherNoTransport) {
            state_publisher_set_rate_limit(state_publisher_.get(), state_publisher_handle_,
                                           request.limit);
        } else if (request.response_topic.empty()) {
            VESK_LOG_E(TAG, "Empty response topic for a Start message");
            return;
        } else {
            VESK_LOG_I(TAG, "Start");
            state_publisher_handle_ = state_publisher_add_transport(
                state_publisher_.get(), StatePublisherTransportClassMQTT, kFrameIntervalMs,
                request.limit, [this](const SharedByteArray& bytes) { publish(*bytes); });
        }
        timeout_timer_.start(request.expiry_ms);
    }

    void stop(const char* reason) {
        VESK_LOG_I(TAG, "%s", reason);
        timeout_timer_.stop();
        if (state_publisher_handle_ == kStatePublisherNoTransport) return;
        state_publisher_del_transport(state_publisher_.get(), state_publisher_handle_);
        state_publisher_handle_ = kStatePublisherNoTransport;
    }

    // On the publisher's thread

    void publish(const ByteArray& bytes) {
        const std::string topic = [this] {
            const vesk::Lock lock{mutex_};
            return response_topic_;
        }();
        mqtt_publish(mqtt_.get(), MqttQosAtMostOnce, topic.c_str(),
                     {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }

    vesk::EventLoop event_loop_;
    vesk::LoopTimer timeout_timer_{event_loop_, VeskEventLoopTimerTypeOnce,
                                   [this] { stop("Stop (timeout)"); }};
    const vesk::Record<Mqtt> mqtt_{"mqtt"};
    const vesk::Record<StatePublisher> state_publisher_{"state_publisher"};
    StatePublisherTransportHandle state_publisher_handle_ = kStatePublisherNoTransport;

    vesk::Mutex mutex_; ///< For these two; never held across a call to another service.
    Requests requests_;
    std::string response_topic_;
};

} // namespace

RateLimiterLimit parse_rate_limit(std::string_view payload) {
    const Json request = Json::parse(payload);
    const double count = request["message_limits"]["max_count"].as_number().value_or(-1);
    const double interval_s = request["message_limits"]["interval_s"].as_number().value_or(-1);
    if (count < 0.5 || interval_s < 0) return {};
    return {round_saturated(interval_s * 1000), round_saturated(count)};
}

int32_t mqtt_streaming_srv(void*) {
    std::make_unique<MqttStreamingSrv>()->run();
    return 0;
}
