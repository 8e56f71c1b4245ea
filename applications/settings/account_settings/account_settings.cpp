/*
 * Runs the account pages: linking the device with a code from the cloud, showing the linked
 * account and unlinking it. The constructor picks the first scene from the linkage, Wi-Fi and
 * cloud state. After that, MQTT and Wi-Fi notifications become app events, and the current scene
 * decides which of them move it on. Scenes share the model and the last code through the app
 * object. `SceneConnecting` is the hub to which linking, unlinking and a lost connection return.
 */
#include "applications/settings/account_settings/account_settings.h"

#include "applications/services/wifi/wifi.h"
#include "applications/settings/account_settings/account_model.h"
#include "applications/settings/account_settings/account_views.h"
#include "applications/settings/settings_frame/light_signal.h"
#include "applications/settings/settings_frame/settings_frame.h"

namespace {

// Only the front picture differs; the back one is shared with the linked icon.
constexpr StatusIcon kAccountUnlinkedIcon{
    "/ext/apps_assets/account_settings/images/account_front_gray_8x8.image",
    kAccountLinkedIcon.back};
constexpr size_t kPinLength = 4;
constexpr uint32_t kPinTimeoutMs = 3000;

// Positions in `account_settings_scenes`, so both must keep the same order.
enum : uint32_t {
    SceneIdConnecting,
    SceneIdNotLinkedMenu,
    SceneIdLinkPin,
    SceneIdLinkedInfo,
    SceneIdLinkedMenu,
    SceneIdUnlink,
    SceneIdError,
};

enum AppEvent : uint8_t {
    AppEventAccountStateChange,
    AppEventAccountLinkPin,
    AppEventAccountLinkDone,
    AppEventAccountUnlinked,
    AppEventWifiDisconnected,
};

class AccountSettings : public SettingsFrame {
public:
    static constexpr char kAppId[] = "account_settings";
    static SettingsAppDescriptor describe() {
        // The braces make a model just for this question, since no app object exists when the row
        // is described.
        return settings_row("Account", account_model_is_linked({}) ? kAccountLinkedIcon
                                                                   : kAccountUnlinkedIcon);
    }

    AccountSettings();

    void exit_to_wifi() { exit_to_app("wifi_settings"); }

    // Declared ahead of the subscriptions, which need its MQTT record when they are set up and are
    // destroyed before it.
    AccountModel model;
    std::string link_pin;        ///< of the last `AppEventAccountLinkPin`
    int64_t pin_valid_until = 0; ///< Unix seconds

private:
    /// On the MQTT thread.
    void account_settings_account_event_callback(const MqttEvent& event) {
        switch (event.type) {
        case MqttEventTypeLinkPinReceived:
            // The code is copied into the closure because the event belongs to the MQTT thread.
            // Posting hands the write to the app's own loop, where scenes read these fields.
            post([this, pin = std::string{event.link_pin_received.pin},
                  expiry = event.link_pin_received.expires_at] {
                // Keeps at most four characters: "123456" becomes "1234", and a shorter code stays
                // whole.
                link_pin = pin.substr(0, kPinLength);
                pin_valid_until = expiry;
            });
            // Sent after the post, so that the new code is in place when the scene handles the
            // event.
            return send_custom_event(AppEventAccountLinkPin);
        case MqttEventTypeLinkDone: return send_custom_event(AppEventAccountLinkDone);
        case MqttEventTypeUnlinked: return send_custom_event(AppEventAccountUnlinked);
        default: return send_custom_event(AppEventAccountStateChange);
        }
    }

    vesk::Record<Wifi> wifi_{"wifi"};
    vesk::Subscription mqtt_event_sub_ = vesk::subscribe<MqttEvent>(
        mqtt_get_pubsub(model.mqtt.get()),
        [this](const MqttEvent& event) { account_settings_account_event_callback(event); });
    vesk::Subscription wifi_state_sub_ =
        vesk::observe<WifiInfo>(wifi_get_state(wifi_.get()), [this](const WifiInfo& info) {
            // Only a full disconnect counts. While Wi-Fi is reconnecting, the scenes stay as they
            // are.
            if (info.state == WifiStateDisconnected) send_custom_event(AppEventWifiDisconnected);
        });
};

struct SceneConnecting : ExitScene<AccountSettings> {
    explicit SceneConnecting(AccountSettings& app) : ExitScene{app} {
        show_status(*this, kSpinnerIcon, "Connecting...");
    }

    void on_event(uint32_t code) override {
        if (code == AppEventWifiDisconnected) {
            app.exit_to_wifi();
        } else if (code == AppEventAccountStateChange) {
            // The event carries no state, so the present one is asked for. If there is still no
            // connection, the scene goes on waiting.
            switch (account_model_get_state(app.model)) {
            case AccountModelStateConnectedNotLinked:
                app.replace_scene(SceneIdNotLinkedMenu);
                break;
            case AccountModelStateConnectedLinked: app.replace_scene(SceneIdLinkedInfo); break;
            case AccountModelStateNotConnected: break;
            }
        }
    }
};

/// What ends a scene that waits for the device to be linked.
void follow_linking(AccountSettings& app, uint32_t code) {
    if (code == AppEventAccountLinkDone) {
        // Goes by way of the connecting scene, which picks the next one from the state at the
        // following change.
        app.replace_scene(SceneIdConnecting);
    } else if (code == AppEventWifiDisconnected) {
        app.exit_to_wifi();
    }
}

class SceneNotLinkedMenu : public ExitScene<AccountSettings> {
public:
    explicit SceneNotLinkedMenu(AccountSettings& app) : ExitScene{app} {
        show_submenu(*this, {{"Get pairing code", [this] { begin_linking(); }}});
    }

    void on_event(uint32_t code) override { follow_linking(app, code); }

private:
    void begin_linking() {
        // Checked at the key press, because the menu does not follow every state change and may be
        // out of date by then.
        if (account_model_is_linked(app.model)) {
            app.replace_scene(SceneIdLinkedInfo);
        } else if (account_model_get_state(app.model) == AccountModelStateNotConnected) {
            app.replace_scene(SceneIdConnecting);
        } else {
            app.next_scene(SceneIdLinkPin);
        }
    }
};

class SceneLinkPin : public AppScene<AccountSettings> {
public:
    explicit SceneLinkPin(AccountSettings& app) : AppScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [this] { request_pin(); });
        {
            const GuiLock lock;
            // The view calls back from the GUI side; `deferred` moves the request into the app's
            // loop. The lock ends before `request_pin`, which waits for the MQTT service.
            link_pin_view_set_callback(views_.front, deferred([this] { request_pin(); }));
        }
        request_pin();
    }

    void on_event(uint32_t code) override {
        if (code == AppEventAccountLinkPin) {
            // Stopped first, or the error scene would replace a code that has arrived.
            timeout_.stop();
            views_.each(link_pin_view_set_state, app.link_pin.c_str(), app.pin_valid_until);
        } else {
            follow_linking(app, code);
        }
    }

private:
    // Serves the first request and each later key press: the old code disappears and the three
    // seconds start anew before the cloud is asked.
    void request_pin() {
        views_.each(link_pin_view_set_state, nullptr, 0);
        timeout_.start(kPinTimeoutMs);
        account_model_request_link_pin(app.model);
    }

    const Both<LinkPinView> views_ = on_both(link_pin_view_front_alloc, link_pin_view_back_alloc);
    PairingSignal lights_{kLightWhite};
    // Runs out only if no code came in time. As a member it is ready before the constructor's body
    // calls `request_pin`.
    vesk::LoopTimer& timeout_ = after(kPinTimeoutMs, [this] { app.replace_scene(SceneIdError); });
};

/// Gives way when the account is unlinked, by whomever.
template <typename Base>
struct LinkedScene : Base {
    using Base::Base;

    void on_event(uint32_t code) override {
        // A lost Wi-Fi connection is ignored here, since a linked account can be shown offline.
        // `this->` is needed because `app` comes from a base that depends on the template
        // parameter.
        if (code == AppEventAccountUnlinked) this->app.replace_scene(SceneIdConnecting);
    }
};

struct SceneLinkedInfo : LinkedScene<ExitScene<AccountSettings>> {
    explicit SceneLinkedInfo(AccountSettings& app) : LinkedScene{app} {
        const std::string email = account_settings_get_short_email(app.model);
        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.next_scene(SceneIdLinkedMenu); });
        on_both(account_info_view_front_alloc, account_info_view_back_alloc)
            .each(account_info_view_set_state, email);
    }
};

struct SceneLinkedMenu : LinkedScene<AppScene<AccountSettings>> {
    explicit SceneLinkedMenu(AccountSettings& app) : LinkedScene{app} {
        show_submenu(*this, {{"Unlink account", [&app] { app.next_scene(SceneIdUnlink); }}});
    }
};

struct SceneUnlink : LinkedScene<AppScene<AccountSettings>> {
    explicit SceneUnlink(AccountSettings& app) : LinkedScene{app} {
        // Fetched before the GUI lock is taken, because it waits for the MQTT service.
        const std::string email = account_settings_get_short_email(app.model);
        const auto unlink = [&app] {
            // Leaves for the menu at once and does not wait for the cloud to confirm.
            account_model_unlink(app.model);
            app.exit_to_menu();
        };
        const GuiLock lock;
        const Both<Dialog> dialogs = show_dialog(*this, {.text = "Unlink",
                                                         .sub_text = email.c_str(),
                                                         .confirm = "Unlink",
                                                         .is_destructive = true,
                                                         .focus_cancel = true,
                                                         .on_confirm = unlink});
        dialogs.front->text_cont->set(gfx::prop::pad_row, -2); // two lines in 16 pixels
    }
};

struct SceneError : ExitScene<AccountSettings> {
    explicit SceneError(AccountSettings& app) : ExitScene{app} {
        // The likely remedy is a working network, so both keys lead to the Wi-Fi settings.
        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.exit_to_wifi(); });
        show_status(*this, kErrorIcon, "Cannot connect");
    }
};

constexpr Scene account_scene_connecting = make_scene<SceneConnecting>();
constexpr Scene account_scene_not_linked_menu = make_scene<SceneNotLinkedMenu>();
constexpr Scene account_scene_link_pin = make_scene<SceneLinkPin>();
constexpr Scene account_scene_linked_info = make_scene<SceneLinkedInfo>();
constexpr Scene account_scene_linked_menu = make_scene<SceneLinkedMenu>();
constexpr Scene account_scene_unlink = make_scene<SceneUnlink>();
constexpr Scene account_scene_error = make_scene<SceneError>();
// In the order of the `SceneId` values, by which scenes are opened.
constexpr SceneArray account_settings_scenes[] = {
    &account_scene_connecting,  &account_scene_not_linked_menu, &account_scene_link_pin,
    &account_scene_linked_info, &account_scene_linked_menu,     &account_scene_unlink,
    &account_scene_error};

AccountSettings::AccountSettings() : SettingsFrame{account_settings_scenes, "ACCOUNT"} {
    // The order matters: a linked account opens even without Wi-Fi, and only an unlinked one is
    // sent to the Wi-Fi settings. If Wi-Fi is still connecting, the last branch waits in
    // `SceneConnecting`.
    if (account_model_is_linked(model)) {
        next_scene(SceneIdLinkedInfo);
    } else if (vesk::value_of<WifiInfo>(wifi_get_state(wifi_.get())).state ==
               WifiStateDisconnected) {
        exit_to_wifi();
    } else if (account_model_get_state(model) == AccountModelStateConnectedNotLinked) {
        next_scene(SceneIdNotLinkedMenu);
    } else {
        next_scene(SceneIdConnecting);
    }
}

} // namespace

int32_t account_settings_entry(void* argument) {
    return settings_entry<AccountSettings>(argument);
}
