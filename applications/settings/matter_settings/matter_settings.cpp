#include "applications/settings/matter_settings/matter_settings.h"

#include "applications/services/matter/matter.h"
#include "applications/services/wifi/wifi.h"
#include "applications/settings/matter_settings/matter_code_view.h"
#include "applications/settings/settings_frame/light_signal.h"
#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr StatusIcon kHouseIcon{"/ext/apps_assets/matter_settings/images/house_front_8x8.image",
                                "/ext/apps_assets/matter_settings/images/house_back_11x11.image"};

/// A status that came this shortly before its scene was left does not count as seen.
constexpr int64_t kAckMarginMs = 500;

enum : uint32_t {
    SceneIdMain,
    SceneIdPairing,
    SceneIdCommissionStart,
    SceneIdCommissionDone,
    SceneIdCommissionFail,
    SceneIdWrecked,
};

/// Outlives the app, so that a result is shown once even if it came while the app was closed.
struct MatterStatusAck {
    int64_t user_knowledge_timestamp = 0; ///< Milliseconds of the RTC.
} status_ack;

std::optional<uint32_t> scene_of(MatterCommissioningStatus status) {
    switch (status) {
    case MatterCommissioningStatusStarted: return SceneIdCommissionStart;
    case MatterCommissioningStatusComplete: return SceneIdCommissionDone;
    case MatterCommissioningStatusFailed: return SceneIdCommissionFail;
    default: return std::nullopt;
    }
}

class MatterSettings : public SettingsFrame {
public:
    static constexpr char kAppId[] = "matter_settings";
    static SettingsAppDescriptor describe() { return settings_row("Smart home", kHouseIcon); }

    MatterSettings();

    std::optional<MatterCommissionedFabrics> fabrics() const {
        MatterCommissionedFabrics found;
        const bool is_read =
            matter_get_commissioned_fabrics(matter.get(), &found) == MatterStatusOk;
        return is_read ? std::optional{found} : std::nullopt;
    }

    vesk::Record<Matter> matter{"matter"};

private:
    std::vector<uint32_t> initial_scenes() const {
        const auto known = fabrics();
        if (!known) return {SceneIdWrecked};
        const auto scene = scene_of(known->last_status);
        const bool is_news = known->last_status == MatterCommissioningStatusStarted ||
                             status_ack.user_knowledge_timestamp < known->last_status_at;
        if (scene && is_news) return {SceneIdMain, *scene};
        return {SceneIdMain};
    }

    void on_matter_event(const MatterEvent& event) {
        const auto scene = scene_of(event.commissioning.status);
        const bool is_leaving = current_scene_id() == kSceneIdNone;
        if (event.type == MatterEventTypeCommissioning && scene && !is_leaving) {
            replace_scene(*scene);
        }
    }

    vesk::Subscription matter_subscription_ = vesk::subscribe<MatterEvent>(
        matter_get_pubsub(matter.get()),
        deferred([this](const MatterEvent& event) { on_matter_event(event); }));
};

struct MainScene : AppScene<MatterSettings> {
    explicit MainScene(MatterSettings& app) : AppScene{app} {
        const auto fabrics = app.fabrics();
        if (!fabrics) {
            app.replace_scene(SceneIdWrecked);
            return;
        }
        std::vector<SubmenuEntry> entries{
            {"Pair device", [&app] { app.next_scene(SceneIdPairing); }}};
        if (fabrics->count != 0) {
            entries.push_back(
                {"Forget all pairings",
                 [&app] { matter_factory_reset(app.matter.get(), MatterRebootAutomatically); }});
        }
        show_submenu(*this, entries);
    }
};

class PairingScene : public AppScene<MatterSettings> {
public:
    explicit PairingScene(MatterSettings& app) : AppScene{app} {
        MatterCommissioningInfo codes;
        if (!is_wifi_connected()) {
            app.exit_to_app("wifi_settings");
        } else if (matter_enable_commissioning(app.matter.get(), &codes) != MatterStatusOk) {
            app.replace_scene(SceneIdWrecked);
        } else {
            show(codes);
            lights_.emplace(kLightWhite);
        }
    }

private:
    static bool is_wifi_connected() {
        WifiInfo info;
        return wifi_get_info(vesk::Record<Wifi>{"wifi"}.get(), &info) == WifiStatusOk &&
               info.state == WifiStateConnected;
    }

    void show(const MatterCommissioningInfo& codes) {
        const GuiLock lock;
        show_look_at_back(*this);
        code_view_.reset(
            matter_code_view_alloc(gui_get_root(app.gui(), GuiLayerIdSystem, GuiDisplayIdBack)));
        matter_code_view_set_codes(code_view_.get(), codes.qr_code, codes.manual_code);
    }

    std::optional<PairingSignal> lights_;
    WidgetPtr<MatterCodeView> code_view_;
};

/// Leaving it says that the owner has seen how the commissioning stands.
struct CommissionScene : AppScene<MatterSettings> {
    using AppScene::AppScene;

    ~CommissionScene() override {
        status_ack.user_knowledge_timestamp =
            static_cast<int64_t>(vesk_hal_rtc_get_timestamp_ms()) - kAckMarginMs;
    }
};

struct CommissionStartScene : CommissionScene {
    explicit CommissionStartScene(MatterSettings& app) : CommissionScene{app} {
        show_status(*this, kSpinnerIcon,
                    {"Connecting...", "Connecting...", "Might take a few minutes"});
    }

    bool on_back() override { return true; }
};

struct CommissionDoneScene : CommissionScene {
    explicit CommissionDoneScene(MatterSettings& app) : CommissionScene{app} {
        show_status(*this, kCheckmarkIcon, "Connected");
    }
};

struct CommissionFailScene : CommissionScene {
    explicit CommissionFailScene(MatterSettings& app) : CommissionScene{app} {
        show_status(*this, kErrorIcon, "Cannot connect");
    }
};

struct WreckedScene : AppScene<MatterSettings> {
    explicit WreckedScene(MatterSettings& app) : AppScene{app} {
        const GuiLock lock;
        const Both<StatusView> views = show_status(
            *this, kErrorIcon,
            {"Contact support",
             "Smart home integration is\nbroken on this KELMO Strip.\nContact support."});
        // Three lines need more than the half of the window that a status text gets.
        views.back->label_container->set(gfx::prop::height, gfx::content);
    }
};

constexpr Scene matter_scene_main = make_scene<MainScene>();
constexpr Scene matter_scene_pairing = make_scene<PairingScene>();
constexpr Scene matter_scene_commission_start = make_scene<CommissionStartScene>();
constexpr Scene matter_scene_commission_done = make_scene<CommissionDoneScene>();
constexpr Scene matter_scene_commission_fail = make_scene<CommissionFailScene>();
constexpr Scene matter_scene_wrecked = make_scene<WreckedScene>();
constexpr SceneArray matter_scenes[] = {&matter_scene_main,
                                        &matter_scene_pairing,
                                        &matter_scene_commission_start,
                                        &matter_scene_commission_done,
                                        &matter_scene_commission_fail,
                                        &matter_scene_wrecked};

MatterSettings::MatterSettings() : SettingsFrame{matter_scenes, "SMART HOME", "SETTINGS"} {
    next_scenes(initial_scenes());
}

} // namespace

int32_t matter_settings_entry(void* argument) {
    return settings_entry<MatterSettings>(argument);
}
