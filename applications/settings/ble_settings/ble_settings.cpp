#include "applications/settings/ble_settings/ble_settings.h"

#include "applications/services/device_name/device_name.h"
#include "applications/settings/ble_settings/ble_model.h"
#include "applications/settings/settings_frame/light_signal.h"
#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"

#define IMAGES "/ext/apps_assets/ble_settings/images/"

namespace {

constexpr char TAG[] = "BleSettings";

constexpr StatusIcon kPairingIcon{"/ext/apps_assets/ble_settings/animations/ble_pairing_8x8.anim",
                                  IMAGES "ble_back_white_11x11.image"};
constexpr Color kLightBlue{.b = 0xFF, .a = 0xFF};
constexpr uint32_t kPairingTimeoutMs = 300'000;
constexpr uint32_t kConnectedShownMs = 3000;

enum : uint32_t { SceneIdPairingMode, SceneIdConnected, SceneIdForgetDevice, SceneIdForgetConfirm };
enum : uint32_t { AppEventBleChanged };

StatusIcon status_icon(BleServiceStatus status) {
    switch (status) {
    case BleServiceStatusAdvertising:
        return {IMAGES "ble_front_8x8.image", IMAGES "ble_back_11x11.image"};
    case BleServiceStatusConnectable:
        return {IMAGES "ble_front_paired_8x8.image", IMAGES "ble_back_pairing_11x11.image"};
    case BleServiceStatusConnected:
        return {IMAGES "ble_front_checkmark_8x8.image", IMAGES "ble_back_paired_11x11.image"};
    default: return {IMAGES "ble_front_gray_8x8.image", IMAGES "ble_back_11x11.image"};
    }
}

struct BleSettings : SettingsFrame {
    static constexpr char kAppId[] = "ble_settings";
    static SettingsAppDescriptor describe() {
        return settings_row("Bluetooth", status_icon(BleModel{}.status()));
    }

    BleSettings();

    BleModel model{[this] { send_custom_event(AppEventBleChanged); }};
};

class PairingModeScene : public ExitScene<BleSettings> {
public:
    explicit PairingModeScene(BleSettings& app) : ExitScene{app} {
        after(kPairingTimeoutMs, [&app] { app.exit_to_menu(); });
        show_name(vesk::value_of<DeviceNameInfo>(name_state()));
        app.model.start();
    }

    ~PairingModeScene() override {
        if (!app.model.is_device_paired()) {
            app.model.stop();
        }
    }

    void on_event(uint32_t code) override {
        if (code == AppEventBleChanged && app.model.is_device_paired()) {
            app.next_scene(SceneIdConnected);
        }
    }

private:
    VeskState* name_state() const { return device_name_get_state(device_name_.get()); }

    void show_name(const DeviceNameInfo& info) {
        const GuiLock lock;
        status_view_set_auxiliary_text(views_.back,
                                       vesk::format("Device name: %s", info.name).c_str());
    }

    vesk::Record<DeviceName> device_name_{"device_name"};
    const Both<StatusView> views_ = show_status(*this, kPairingIcon, "Pairing mode...");
    PairingSignal lights_{kLightBlue};
    vesk::Subscription names_ = vesk::observe<DeviceNameInfo>(
        name_state(), deferred([this](const DeviceNameInfo& info) { show_name(info); }),
        vesk::Observe::ChangesOnly);
};

struct ConnectedScene : ExitScene<BleSettings> {
    explicit ConnectedScene(BleSettings& app) : ExitScene{app} {
        show_status(*this, kCheckmarkIcon, "Connected");
        after(kConnectedShownMs, [&app] { app.exit_to_menu(); });
    }
};

struct ForgetDeviceScene : AppScene<BleSettings> {
    explicit ForgetDeviceScene(BleSettings& app) : AppScene{app} {
        show_submenu(*this, {{"Forget device", [&app] { app.next_scene(SceneIdForgetConfirm); }}});
    }
};

struct ForgetConfirmScene : AppScene<BleSettings> {
    explicit ForgetConfirmScene(BleSettings& app) : AppScene{app} {
        const auto forget = [&app] {
            app.model.forget();
            app.model.stop();
            app.exit_to_menu();
        };
        show_dialog(*this, {.text = "Forget device?",
                            .confirm = "Forget",
                            .is_destructive = true,
                            .on_confirm = forget});
    }
};

constexpr Scene ble_scene_pairing_mode = make_scene<PairingModeScene>();
constexpr Scene ble_scene_connected = make_scene<ConnectedScene>();
constexpr Scene ble_scene_forget_device = make_scene<ForgetDeviceScene>();
constexpr Scene ble_scene_forget_device_confirm = make_scene<ForgetConfirmScene>();
constexpr SceneArray ble_settings_scenes[] = {&ble_scene_pairing_mode, &ble_scene_connected,
                                              &ble_scene_forget_device,
                                              &ble_scene_forget_device_confirm};

BleSettings::BleSettings() : SettingsFrame{ble_settings_scenes, "BLUETOOTH"} {
    if (model.ready()) {
        next_scene(model.is_device_paired() ? SceneIdForgetDevice : SceneIdPairingMode);
    } else {
        VESK_LOG_D(TAG, "Ble not ready");
        exit_to_menu();
    }
}

} // namespace

int32_t ble_settings_entry(void* argument) {
    return settings_entry<BleSettings>(argument);
}
