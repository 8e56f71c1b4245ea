#include "applications/settings/ble_settings/ble_settings.h"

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
        return settings_row("Bluetooth", status_icon(ble_model_get_state({})));
    }

    BleSettings();

    BleModel model;
};

class BleSettingsPairingSceneData : public ExitScene<BleSettings> {
public:
    explicit BleSettingsPairingSceneData(BleSettings& app) : ExitScene{app} {
        after(kPairingTimeoutMs, [&app] { app.exit_to_menu(); });
        show_name();
        ble_model_start(app.model);
    }

    ~BleSettingsPairingSceneData() override {
        if (!ble_model_is_device_paired(app.model)) ble_model_stop(app.model);
    }

    void on_event(uint32_t code) override {
        if (code == BleModelStateEventNameChanged) {
            show_name();
        } else if (ble_model_is_device_paired(app.model)) {
            app.next_scene(SceneIdConnected);
        }
    }

private:
    void show_name() {
        const auto text = vesk::format("Device name: %s", ble_model_get_name(app.model).c_str());
        const GuiLock lock;
        status_view_set_auxiliary_text(views_.back, text.c_str());
    }

    const Both<StatusView> views_ = show_status(*this, kPairingIcon, "Pairing mode...");
    PairingSignal lights_{kLightBlue};
};

struct BleSettingsConnectedSceneData : ExitScene<BleSettings> {
    explicit BleSettingsConnectedSceneData(BleSettings& app) : ExitScene{app} {
        show_status(*this, kCheckmarkIcon, "Connected");
        after(kConnectedShownMs, [&app] { app.exit_to_menu(); });
    }
};

struct BleSettingsForgetDeviceSceneData : AppScene<BleSettings> {
    explicit BleSettingsForgetDeviceSceneData(BleSettings& app) : AppScene{app} {
        show_submenu(*this, {{"Forget device", [&app] { app.next_scene(SceneIdForgetConfirm); }}});
    }
};

struct BleSettingsForgetConfirmSceneData : AppScene<BleSettings> {
    explicit BleSettingsForgetConfirmSceneData(BleSettings& app) : AppScene{app} {
        const auto forget = [&app] {
            ble_model_forget(app.model);
            ble_model_stop(app.model);
            app.exit_to_menu();
        };
        show_dialog(*this, {.text = "Forget device?",
                            .confirm = "Forget",
                            .is_destructive = true,
                            .on_confirm = forget});
    }
};

constexpr Scene ble_scene_pairing_mode = make_scene<BleSettingsPairingSceneData>();
constexpr Scene ble_scene_connected = make_scene<BleSettingsConnectedSceneData>();
constexpr Scene ble_scene_forget_device = make_scene<BleSettingsForgetDeviceSceneData>();
constexpr Scene ble_scene_forget_device_confirm = make_scene<BleSettingsForgetConfirmSceneData>();
constexpr SceneArray ble_settings_scenes[] = {&ble_scene_pairing_mode, &ble_scene_connected,
                                              &ble_scene_forget_device,
                                              &ble_scene_forget_device_confirm};

BleSettings::BleSettings() : SettingsFrame{ble_settings_scenes, "BLUETOOTH"} {
    ble_model_set_state_callback(model,
                                 [this](BleModelStateEvent event) { send_custom_event(event); });
    if (ble_model_ready(model)) {
        next_scene(ble_model_is_device_paired(model) ? SceneIdForgetDevice : SceneIdPairingMode);
    } else {
        VESK_LOG_D(TAG, "Ble not ready");
        exit_to_menu();
    }
}

} // namespace

int32_t ble_settings_entry(void* argument) {
    return settings_entry<BleSettings>(argument);
}
