/// Where the updates come from. A service that tells its new state is followed in its own thread.
/// One that only tells of a change is asked on the fetch thread, which can afford to wait for it.
#include "applications/services/audio/audio.h"
#include "applications/services/state_publisher/state_publisher_i.h"
#include "applications/services/state_publisher/state_updates.h"

namespace {

void fetch_forever(StateSources* sources);

} // namespace

struct StateSources {
    StatePublisher* publisher;
    ScreenStreamer* screen;

    vesk::Record<BrightnessControl> brightness{RECORD_BRIGHTNESS_CONTROL};
    vesk::Record<Power> power{"power"};
    vesk::Record<Time> time{"time"};
    vesk::Record<Audio> audio{"audio"};
    vesk::Record<DeviceName> device_name{"device_name"};
    vesk::Record<Wifi> wifi{"wifi"};
    vesk::Record<Matter> matter{"matter"};
    vesk::Record<Updater> updater{"updater"};
    vesk::Record<VeskPubSub> input_events{"input_events"};
    vesk::Record<KelmoTimer> timer{RECORD_KELMO_TIMER};
    vesk::Record<Ble> ble{"ble"};

    vesk::EventFlag fetch_flags{};
    vesk::Thread fetch_thread{"StatePublisherFetch", 16384, [this] { fetch_forever(this); }};
    std::vector<vesk::Subscription> subscriptions{};
};

namespace {

enum FetchFlag : uint32_t {
    FetchFlagPower = 1 << 0,
    FetchFlagAudio = 1 << 1,
    FetchFlagMatter = 1 << 2,
    FetchFlagUpdateCheck = 1 << 3,
    FetchFlagTimer = 1 << 4,
    FetchFlagTimerProfiles = 1 << 5,
    FetchFlagBle = 1 << 7,
    FetchFlagAny = 0xFF,
};

StateUpdatePtr collect_power(StateSources* sources) {
    PowerInfo info;
    power_get_info(sources->power.get(), &info);
    return state_update_of(info);
}

StateUpdatePtr collect_volume(StateSources* sources) {
    return state_update_of_volume(audio_get_volume(sources->audio.get()));
}

StateUpdatePtr collect_matter(StateSources* sources) {
    MatterCommissionedFabrics fabrics;
    const MatterStatus status = matter_get_commissioned_fabrics(sources->matter.get(), &fabrics);
    return status == MatterStatusOk ? state_update_of(fabrics) : nullptr;
}

StateUpdatePtr collect_update_check(StateSources* sources) {
    Updater* updater = sources->updater.get();
    const auto state = vesk::value_of<UpdaterCheckState>(updater_get_check_state(updater));
    return state_update_of(state, updater_get_check_version(updater));
}

StateUpdatePtr collect_timer(StateSources* sources) {
    KelmoTimerSnapshot snapshot;
    kelmo_timer_get_snapshot(sources->timer.get(), &snapshot);
    return state_update_of(snapshot);
}

StateUpdatePtr collect_timer_profiles(StateSources* sources) {
    KelmoTimerProfiles profiles;
    for (const KelmoTimerProfileId id : {KelmoTimerProfileIdKelmo, KelmoTimerProfileIdCustom}) {
        kelmo_timer_get_profile(sources->timer.get(), id, &profiles[id]);
    }
    return state_update_of(profiles);
}

StateUpdatePtr collect_ble(StateSources* sources) {
    BleState state;
    return ble_get_state(sources->ble.get(), &state) ? state_update_of(state) : nullptr;
}

template <class Value>
StateUpdatePtr collect_state(VeskState* state) {
    return state_update_of(vesk::value_of<Value>(state));
}

constexpr std::pair<FetchFlag, StateUpdatePtr (*)(StateSources*)> kFetches[]{
    {FetchFlagPower, collect_power},   {FetchFlagAudio, collect_volume},
    {FetchFlagMatter, collect_matter}, {FetchFlagUpdateCheck, collect_update_check},
    {FetchFlagTimer, collect_timer},   {FetchFlagTimerProfiles, collect_timer_profiles},
    {FetchFlagBle, collect_ble},
};

/// What is fetched goes out with each transport's next round, at the latest with the heartbeat.
void fetch_forever(StateSources* sources) {
    while (true) {
        const uint32_t flags = sources->fetch_flags.wait(FetchFlagAny);
        for (const auto& [flag, collect] : kFetches) {
            if (const SharedStateUpdate update = flags & flag ? collect(sources) : nullptr) {
                state_publisher_store_state_update(sources->publisher, update, StreamFlagAll);
            }
        }
    }
}

void subscribe(StateSources* sources) {
    const auto schedule = [sources](const auto& value) {
        if (StateUpdatePtr update = state_update_of(value)) {
            state_publisher_schedule_state_update(sources->publisher, std::move(update),
                                                  StreamFlagAll);
        }
    };
    const auto fetch = [sources](FetchFlag flag) {
        return [sources, flag](const auto&) { sources->fetch_flags.set(flag); };
    };
    const auto on_audio = [sources](const AudioEvent& event) {
        if (event.type == AudioEventVolumeUpdate) sources->fetch_flags.set(FetchFlagAudio);
    };
    const auto on_timer = [sources](const KelmoTimerEvent& event) {
        if (event.type == KelmoTimerEventTypeSnapshotCreated) {
            sources->fetch_flags.set(FetchFlagTimer);
        } else if (event.type == KelmoTimerEventTypeProfileChanged) {
            sources->fetch_flags.set(FetchFlagTimerProfiles);
        }
    };
    const auto keep = [sources](vesk::Subscription subscription) {
        sources->subscriptions.push_back(std::move(subscription));
    };

    using vesk::observe, vesk::subscribe;
    const StateSources& s = *sources;
    Updater* updater = s.updater.get();
    keep(observe<BrightnessControlState>(brightness_control_get_state(s.brightness.get()),
                                         schedule));
    keep(subscribe<PowerEvent>(power_get_pubsub(s.power.get()), fetch(FetchFlagPower)));
    keep(observe<TimeSettings>(time_get_settings_state(s.time.get()), schedule));
    keep(subscribe<AudioEvent>(audio_get_pubsub(s.audio.get()), on_audio));
    keep(observe<DeviceNameInfo>(device_name_get_state(s.device_name.get()), schedule));
    keep(observe<WifiInfo>(wifi_get_state(s.wifi.get()), schedule));
    keep(subscribe<MatterEvent>(matter_get_pubsub(s.matter.get()), fetch(FetchFlagMatter)));
    keep(observe<UpdaterUpdateState>(updater_get_update_state(updater), schedule));
    keep(observe<UpdaterCheckState>(updater_get_check_state(updater), fetch(FetchFlagUpdateCheck)));
    keep(observe<UpdaterSettings>(updater_get_settings_state(updater), schedule));
    keep(subscribe<InputEvent>(s.input_events.get(), schedule));
    keep(subscribe<KelmoTimerEvent>(kelmo_timer_get_pubsub(s.timer.get()), on_timer));
    keep(subscribe<BleState>(ble_get_pubsub(s.ble.get()), fetch(FetchFlagBle)));
}

} // namespace

StateSources* state_sources_alloc(StatePublisher* publisher, ScreenStreamer* screen) {
    auto* sources = new StateSources{publisher, screen};
    sources->fetch_thread.start();
    subscribe(sources);
    return sources;
}

std::vector<SharedStateUpdate> state_publisher_collect_all(StateSources* sources) {
    const StateSources& s = *sources;
    std::vector<SharedStateUpdate> updates{
        collect_state<BrightnessControlState>(brightness_control_get_state(s.brightness.get())),
        collect_power(sources),
        collect_volume(sources),
        collect_matter(sources),
        collect_state<UpdaterSettings>(updater_get_settings_state(s.updater.get())),
        collect_timer(sources),
        collect_timer_profiles(sources),
        collect_ble(sources),
        collect_state<DeviceNameInfo>(device_name_get_state(s.device_name.get())),
        collect_state<TimeSettings>(time_get_settings_state(s.time.get())),
        collect_state<WifiInfo>(wifi_get_state(s.wifi.get())),
    };
    std::erase(updates, nullptr);
    screen_streamer_get_single_frame(
        s.screen, [&](GuiDisplayId display, const ScreenStreamerFrame& frame, StreamFlag) {
            updates.push_back(state_update_of(display, frame));
        });
    return updates;
}
