/// Keeps the snapshot and the profiles in step with the cloud. What we publish comes back with its
/// timestamp, by which the service knows to ignore it. The cloud does the same, so everything can
/// simply be sent again when the link comes up.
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
        link_changes_.put(true, 0); // the link may be up already
    }

private:
    // These three run on the MQTT thread.

    void on_mqtt_event(const MqttEvent& event) {
        if (event.type == MqttEventTypeStatusChanged) link_changes_.put(true, 0);
    }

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

    // The rest runs on the timer's.

    /// Makes up for what changed while there was no link, and for what a dying one swallowed. A
    /// record without a timestamp is a factory default, which is news to nobody.
    void follow_link() {
        is_linked_ = mqtt_get_status(mqtt_.get()) == MqttStatusConnectedLinked;
        if (timer_.last_known_snapshot.timestamp_ms > 0) publish(timer_.last_known_snapshot);
        for (const KelmoTimerProfileId id : kProfileIds) {
            if (const auto& profile = timer_.settings[id].profile; profile.timestamp_ms > 0) {
                publish(id, profile);
            }
        }
    }

    void follow_timer(const KelmoTimerEvent& event) {
        if (event.type == KelmoTimerEventTypeSnapshotCreated) {
            publish(event.snapshot_created.snapshot);
        } else if (event.type == KelmoTimerEventTypeProfileChanged) {
            publish(event.profile_changed.profile_id, event.profile_changed.profile);
        }
    }

    void publish(const KelmoTimerSnapshot& snapshot) {
        send(kSnapshotTopic, kelmo_timer_snapshot_serialize(&snapshot));
    }

    void publish(KelmoTimerProfileId id, const KelmoTimerProfile& profile) {
        send(kProfileTopics[id], kelmo_timer_profile_serialize(&profile));
    }

    void send(const char* topic, std::string_view text) {
        if (is_linked_) mqtt_publish(mqtt_.get(), MqttQosAtLeastOnce, topic, text);
    }

    NewestOnly<KelmoTimerProfile> profile_inbox(KelmoTimerProfileId id) {
        return {timer_.loop, [this, id](const auto& profile) {
                    kelmo_timer_apply_profile(timer_, id, profile);
                }};
    }

    KelmoTimer& timer_;
    const vesk::Record<Mqtt> mqtt_{"mqtt"};
    NewestOnly<KelmoTimerSnapshot> snapshots_{timer_.loop, [this](const auto& snapshot) {
                                                  kelmo_timer_apply_snapshot(timer_, snapshot);
                                              }};
    NewestOnly<KelmoTimerProfile> profiles_[KelmoTimerProfileIdMax]{
        profile_inbox(KelmoTimerProfileIdKelmo), profile_inbox(KelmoTimerProfileIdCustom)};
    bool is_linked_ = false;
    /// Only a signal: the status is read when it is taken.
    vesk::Inbox<bool> link_changes_{timer_.loop, 1, [this](bool) { follow_link(); }};
    vesk::Subscription mqtt_events_ = vesk::subscribe<MqttEvent>(
        mqtt_get_pubsub(mqtt_.get()), [this](const MqttEvent& event) { on_mqtt_event(event); });
    vesk::Subscription timer_events_ = vesk::subscribe<KelmoTimerEvent>(
        timer_.events.handle(), [this](const KelmoTimerEvent& event) { follow_timer(event); });
};

} // namespace

vesk::Subscription kelmo_timer_cloud_init(KelmoTimer& timer) {
    return vesk::Subscription{std::make_unique<CloudBinding>(timer)};
}
