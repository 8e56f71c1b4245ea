/*
 * Shows the Wi-Fi state, the network's name and address, and lets the user forget the network. The
 * model's callback runs on the Wi-Fi thread and does no more than send an event; the scenes that
 * handle it ask the model afresh, as the event carries no state. Scenes that display the network
 * share a base that redraws them or swaps them for the not-connected scene. The scene table has to
 * follow the order of the scene ids.
 */
#include "applications/settings/wifi_settings/wifi_settings.h"

#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"
#include "applications/settings/wifi_settings/wifi_model.h"
#include "applications/settings/wifi_settings/wifi_views.h"

namespace {

enum : uint32_t {
    SceneIdNotConnected,
    SceneIdState,
    SceneIdMenu,
    SceneIdInfo,
    SceneIdForget,
    SceneIdDisconnecting,
};

/// The app's only event.
constexpr uint32_t AppEventWifiStateChange = 1;

struct WifiSettings : SettingsFrame {
    static constexpr char kAppId[] = "wifi_settings";
    static SettingsAppDescriptor describe() {
        // Indexed by WifiModelState, so the order is fixed: not configured, disconnected,
        // connected. The {} builds a model for this one call.
        constexpr StatusIcon kIconOfState[] = {kWifiGrayIcon, kWifiErrorIcon, kWifiOkIcon};
        return settings_row("Wi-Fi", kIconOfState[wifi_model_get_state({})]);
    }

    WifiSettings();

    bool is_configured() const {
        return wifi_model_get_state(model) != WifiModelStateNotConfigured;
    }
    bool is_connected() const { return wifi_model_get_state(model) == WifiModelStateConnected; }

    WifiModel model;
};

class NotConnectedScene : public ExitScene<WifiSettings> {
public:
    explicit NotConnectedScene(WifiSettings& app) : ExitScene{app} {
        const GuiLock lock;
        show_front_status(*this, kWifiGrayIcon.front, "Connect Wi-Fi via\nPC or KELMO App");
        back_view_.reset(wifi_not_connected_view_alloc(
            gui_get_root(app.gui(), GuiLayerIdSystem, GuiDisplayIdBack)));
    }

    void on_event(uint32_t) override {
        // Waits for a full connection: a network that is still being joined counts as configured
        // already, but leaves this scene up.
        if (app.is_connected()) app.replace_scene(SceneIdState);
    }

private:
    // Owns the back display's view, which goes when the scene does.
    WidgetPtr<> back_view_;
};

/// Shows something of the network, and gives way when there is none any more.
class NetworkScene : public AppScene<WifiSettings> {
public:
    using AppScene::AppScene;

    void on_event(uint32_t) override {
        if (app.is_configured()) {
            refresh();
        } else {
            app.replace_scene(SceneIdNotConnected);
        }
    }

private:
    // Does nothing for scenes with fixed content, such as the menu. A call from the base
    // constructor would not reach an override, so the scenes that have one call it from their own
    // constructors.
    virtual void refresh() {}
};

class StateScene final : public NetworkScene {
public:
    explicit StateScene(WifiSettings& app) : NetworkScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.next_scene(SceneIdMenu); });
        refresh();
    }

    bool on_back() override {
        // Leaves the app instead of going one scene back.
        app.exit_to_menu();
        return true;
    }

private:
    void refresh() override {
        views_.each(wifi_state_view_set_state, app.is_connected(), wifi_model_get_ssid(app.model));
    }

    const Both<WifiStateView> views_ =
        on_both(wifi_state_view_front_alloc, wifi_state_view_back_alloc);
};

struct MenuScene : NetworkScene {
    explicit MenuScene(WifiSettings& app) : NetworkScene{app} {
        show_submenu(*this, {{"View IP address", [&app] { app.next_scene(SceneIdInfo); }},
                             {"Forget network", [&app] { app.next_scene(SceneIdForget); }}});
    }
};

class InfoScene final : public NetworkScene {
public:
    explicit InfoScene(WifiSettings& app) : NetworkScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.previous_scene(); });
        refresh();
    }

private:
    void refresh() override {
        views_.each(wifi_info_view_set_address, app.is_connected(), wifi_model_get_ip(app.model));
    }

    const Both<WifiInfoView> views_ =
        on_both(wifi_info_view_front_alloc, wifi_info_view_back_alloc);
};

// Not a NetworkScene, so losing the network does not swap the open dialog for the not-connected
// scene.
struct ForgetScene : AppScene<WifiSettings> {
    explicit ForgetScene(WifiSettings& app) : AppScene{app} {
        show_dialog(*this, {.text = "Forget network?",
                            .confirm = "Forget",
                            .is_destructive = true,
                            .on_confirm = [&app] { app.replace_scene(SceneIdDisconnecting); }});
    }
};

// Works in its constructor, with the status shown before the call that waits. It is not a
// NetworkScene, because forgetting changes the state, and the event for that could otherwise bring
// in the not-connected scene.
struct DisconnectingScene : AppScene<WifiSettings> {
    explicit DisconnectingScene(WifiSettings& app) : AppScene{app} {
        show_status(*this, kSpinnerIcon, "Disconnecting...");
        wifi_model_forget(app.model);
        app.exit_to_menu();
    }

    // Back does nothing here, as leaving is already under way.
    bool on_back() override { return true; }
};

constexpr Scene wifi_scene_not_connected = make_scene<NotConnectedScene>();
constexpr Scene wifi_scene_state = make_scene<StateScene>();
constexpr Scene wifi_scene_menu = make_scene<MenuScene>();
constexpr Scene wifi_scene_info = make_scene<InfoScene>();
constexpr Scene wifi_scene_forget = make_scene<ForgetScene>();
constexpr Scene wifi_scene_disconnecting = make_scene<DisconnectingScene>();
constexpr SceneArray wifi_settings_scenes[] = {
    &wifi_scene_not_connected, &wifi_scene_state,  &wifi_scene_menu,
    &wifi_scene_info,          &wifi_scene_forget, &wifi_scene_disconnecting};

WifiSettings::WifiSettings() : SettingsFrame{wifi_settings_scenes, "WI-FI"} {
    // Subscribed before the state is read, so a change between the two still sends an event and
    // the first scene can catch up.
    wifi_model_set_state_callback(model, [this] { send_custom_event(AppEventWifiStateChange); });
    next_scene(is_configured() ? SceneIdState : SceneIdNotConnected);
}

} // namespace

int32_t wifi_settings_entry(void* argument) {
    return settings_entry<WifiSettings>(argument);
}
