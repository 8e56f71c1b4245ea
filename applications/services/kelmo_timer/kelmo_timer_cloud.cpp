/// Keeps the snapshot and the profiles in step with the cloud. What we publish comes back with its
/// timestamp, by which the service knows to ignore it.
#include "applications/services/kelmo_timer/kelmo_timer_i.h"
#include "applications/services/mqtt/mqtt.h"

namespace {

constexpr char kSnapshotTopic[] = "kelmo/snapshot";
constexpr const char* kProfileTopics[KelmoTimerProfileIdMax] = {"kelmo/profiles/kelmo",
                                                                "kelmo/profiles/custom"};

/// Hands a record from the MQTT thread to the timer's. That thread must not wait for ours, which
/// may be publishing, and of several records only the newest matters; so one place is enough.
template <typename Record>
class NewestOnly : vesk::Pinned {
public:
    NewestOnly(vesk::EventLoop& loop, std::function<void(const Record&)> handler)
        : inbox_{loop, 1, std::move(handler)} {}

    void offer(const Record& record) {
        const std::optional<Record> waiting = inbox_.get(0);
        inbox_.put(waiting && waiting->timestamp_ms >= record.timestamp_ms ? *waiting : record, 0);
    }

private:
    vesk::Inbox<Record> inbox_;
};

class CloudBinding : public vesk::Subscription::Link {
public:
    explicit CloudBinding(KelmoTimer& timer) : timer_{timer} {
        mqtt_subscribe(
            mqtt_.get(), MqttQosAtLeastOnce, kSnapshotTopic,
            [this](const MqttMessage* message) { on_snapshot(mqtt_message_get_data(message)); });
        for (const KelmoTimerProfileId id : kProfileIds) {
            mqtt_subscribe(mqtt_.get(), MqttQosAtLeastOnce, kProfileTopics[id],
                           [this, id](const MqttMessage* message) {
                               on_profile(id, mqtt_message_get_data(message));
                           });
        }
    }

private:
    // These two run on the MQTT thread.

    void on_snapshot(std::string_view text) {
        KelmoTimerSnapshot snapshot;
        if (kelmo_timer_snapshot_deserialize(&snapshot, text.data(), text.size())) {
            snapshots_.offer(snapshot);
        } else {
            VESK_LOG_W(TAG, "Invalid snapshot data");
        }
    }

    void on_profile(KelmoTimerProfileId id, std::string_view text) {
        KelmoTimerProfile profile;
        if (kelmo_timer_profile_deserialize(&profile, text.data(), text.size())) {
            profiles_[id].offer(profile);
        } else {
            VESK_LOG_W(TAG, "Invalid %s profile data", kelmo_timer_get_profile_name(id));
        }
    }

    void publish(const KelmoTimerEvent& event) {
        if (event.type == KelmoTimerEventTypeSnapshotCreated) {
            mqtt_publish(mqtt_.get(), MqttQosAtLeastOnce, kSnapshotTopic,
                         kelmo_timer_snapshot_serialize(&event.snapshot_created.snapshot));
        } else if (event.type == KelmoTimerEventTypeProfileChanged) {
            const auto& [id, profile] = event.profile_changed;
            mqtt_publish(mqtt_.get(), MqttQosAtLeastOnce, kProfileTopics[id],
                         kelmo_timer_profile_serialize(&profile));
        }
    }

    NewestOnly<KelmoTimerProfile> profile_inbox(KelmoTimerProfileId id) {
        return {timer_.loop, [this, id](const auto& profile) { timer_.set_profile(id, profile); }};
    }

    KelmoTimer& timer_;
    const vesk::Record<Mqtt> mqtt_{"mqtt"};
    NewestOnly<KelmoTimerSnapshot> snapshots_{
        timer_.loop, [this](const auto& snapshot) { timer_.apply_snapshot(snapshot); }};
    NewestOnly<KelmoTimerProfile> profiles_[KelmoTimerProfileIdMax]{
        profile_inbox(KelmoTimerProfileIdKelmo), profile_inbox(KelmoTimerProfileIdCustom)};
    vesk::Subscription timer_events_ = vesk::subscribe<KelmoTimerEvent>(
        timer_.events.handle(), [this](const KelmoTimerEvent& event) { publish(event); });
};

} // namespace

vesk::Subscription kelmo_timer_cloud_init(KelmoTimer& timer) {
    return vesk::Subscription{std::make_unique<CloudBinding>(timer)};
}
