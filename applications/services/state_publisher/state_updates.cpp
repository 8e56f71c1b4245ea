#include "applications/services/state_publisher/state_updates.h"

#include "lib/datetime/timezone_rules.h"
#include "lib/toolbox/text.h"
#include "lib/toolbox/utf8.h"
#include "vesk_hal/rtc.h"

#include <algorithm>
#include <cmath>

namespace {

// The values on the wire, by those of the firmware's enumerations.

constexpr std::array<KLP_State_WifiSecurity, WifiSecurityModeMax> kWifiSecurities{
    KLP_State_WifiSecurity_OPEN,      KLP_State_WifiSecurity_WPA,      KLP_State_WifiSecurity_WPA2,
    KLP_State_WifiSecurity_WEP,       KLP_State_WifiSecurity_WPA_WPA2, KLP_State_WifiSecurity_WPA3,
    KLP_State_WifiSecurity_WPA2_WPA3, KLP_State_WifiSecurity_UNKNOWN,
};

/// From `WifiStateConnected` on.
constexpr std::array kWifiStatuses{
    KLP_State_WifiConnectionStatus_CONNECTED,
    KLP_State_WifiConnectionStatus_CONNECTING,
    KLP_State_WifiConnectionStatus_DISCONNECTING,
    KLP_State_WifiConnectionStatus_RECONNECTING,
};

constexpr std::array<KLP_Update_UpdateStatus, UpdaterStatusesCount> kUpdateStatuses{
    KLP_Update_UpdateStatus_OK,
    KLP_Update_UpdateStatus_BATTERY_LOW,
    KLP_Update_UpdateStatus_BUSY,
    KLP_Update_UpdateStatus_DOWNLOAD_FAILURE,
    KLP_Update_UpdateStatus_DOWNLOAD_ABORT,
    KLP_Update_UpdateStatus_SHA_MISMATCH,
    KLP_Update_UpdateStatus_UNPACK_CREATE_STAGING_DIRECTORY_FAILURE,
    KLP_Update_UpdateStatus_UNPACK_ARCHIVE_OPEN_FAILURE,
    KLP_Update_UpdateStatus_UNPACK_ARCHIVE_UNPACK_FAILURE,
    KLP_Update_UpdateStatus_INSTALLATION_PREPARE_MANIFEST_NOT_FOUND,
    KLP_Update_UpdateStatus_INSTALLATION_PREPARE_MANIFEST_INVALID,
    KLP_Update_UpdateStatus_UNKNOWN_FAILURE, // A security mismatch has no value of its own.
    KLP_Update_UpdateStatus_INSTALLATION_PREPARE_SESSION_CONFIG_SETUP_FAILURE,
    KLP_Update_UpdateStatus_INSTALLATION_PREPARE_POINTER_SETUP_FAILURE,
    KLP_Update_UpdateStatus_UNKNOWN_FAILURE,
};

/// From `UpdaterCheckResultNotAvailable` on.
constexpr std::array kCheckErrors{
    KLP_Update_CheckError_NOT_AVAILABLE,
    KLP_Update_CheckError_FAILURE,
    KLP_Update_CheckError_IDLE,
};

/// For an enumeration that is numbered as on the wire; the build fails once either side grows.
template <auto LastOnWire, auto Count>
decltype(LastOnWire) same_number(decltype(Count) value) {
    static_assert(int{LastOnWire} + 1 == int{Count});
    return static_cast<decltype(LastOnWire)>(value);
}

/// A decoder refuses the whole message over one string that is not UTF-8, as an SSID need not be.
void set_text(std::span<char> field, std::string_view text) {
    text_copy(field, utf8_mend(text.substr(0, field.size() - 1)));
}

uint32_t whole_millivolts(float value) {
    return static_cast<uint32_t>(std::max(value, 0.0f));
}

void describe_network(const WifiInfo& info, KLP_State_WifiStateActive& active) {
    active.status = kWifiStatuses[info.state - WifiStateConnected];
    set_text(active.ssid, info.ssid);
    set_text(active.bssid, wifi_format_bssid(info.bssid));
    active.channel = info.channel;
    active.rssi = info.rssi;
    active.security = kWifiSecurities[info.security_mode];
}

void describe_ipv4(const WifiIpConfig& config, KLP_State_IpAddress& ip) {
    ip.protocol = KLP_State_IpProtocol_IPV4;
    ip.method = config.mgmt == WifiIpManagementStatic ? KLP_State_IpConfigurationMethod_STATIC
                                                      : KLP_State_IpConfigurationMethod_DHCP;
    set_text(ip.address, wifi_format_ipv4(config.ip4.address));
    set_text(ip.gateway, wifi_format_ipv4(config.ip4.gateway));
    set_text(ip.netmask, wifi_format_ipv4(config.ip4.mask));
}

std::optional<KLP_Input_InputEvent> describe_input(InputKey key, InputType type) {
    if (type != InputTypePress && type != InputTypeRelease) return {};
    const bool is_press = type == InputTypePress;
    KLP_Input_InputEvent input{};
    if (key >= InputKeyOk && key <= InputKeyStart) {
        input.which_event = KLP_Input_InputEvent_button_event_tag;
        input.event.button_event = {static_cast<KLP_Input_Button>(key - InputKeyOk),
                                    is_press ? KLP_Input_ButtonAction_PRESS
                                             : KLP_Input_ButtonAction_RELEASE};
    } else if (is_press && (key == InputKeyUp || key == InputKeyDown)) {
        input.which_event = KLP_Input_InputEvent_encoder_event_tag;
        input.event.encoder_event = {key == InputKeyUp ? 1 : -1};
    } else if (is_press && key >= InputKeyKelmo && key <= InputKeySettings) {
        input.which_event = KLP_Input_InputEvent_switch_event_tag;
        input.event.switch_event = {static_cast<KLP_Input_SwitchPosition>(key - InputKeyKelmo)};
    } else {
        return {};
    }
    return input;
}

} // namespace

StateUpdatePtr state_update_of(const DeviceNameInfo& info) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_device_name_tag);
    set_text(update->message.state.device_name.name, info.name);
    return update;
}

StateUpdatePtr state_update_of(const PowerInfo& info) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_power_tag);
    KLP_State_Power& power = update->message.state.power;
    power.which_state = KLP_State_Power_known_tag;
    power.state.known = {
        .battery_status = !info.is_charging      ? KLP_State_BatteryStatus_DISCHARGING
                          : info.is_full_charged ? KLP_State_BatteryStatus_CHARGED
                                                 : KLP_State_BatteryStatus_CHARGING,
        .battery_charge_percent = info.charge,
        .battery_voltage_mv = whole_millivolts(info.voltage_battery),
        .battery_current_ma = info.current_battery,
        .usb_voltage_mv = whole_millivolts(info.voltage_usb),
    };
    return update;
}

StateUpdatePtr state_update_of(const BrightnessControlState& state) {
    vesk_check(state.mode < BrightnessControlBrightnessModeMax);
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_brightness_tag);
    KLP_State_Brightness& brightness = update->message.state.brightness;
    if (state.mode == BrightnessControlBrightnessModeAuto) {
        brightness.which_setting = KLP_State_Brightness_automatic_tag;
    } else {
        brightness.which_setting = KLP_State_Brightness_manual_tag;
        brightness.setting.manual = {state.brightness_setting};
    }
    brightness.actual_brightness = state.effective_brightness;
    return update;
}

StateUpdatePtr state_update_of_volume(float volume) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_audio_volume_tag);
    update->message.state.audio_volume = {static_cast<uint32_t>(std::lround(volume * 100))};
    return update;
}

StateUpdatePtr state_update_of(const WifiInfo& info) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_wifi_tag);
    KLP_State_Wifi& wifi = update->message.state.wifi;
    if (info.state == WifiStateUnknown) {
        wifi.which_wifi_state = KLP_State_Wifi_unknown_tag;
    } else if (info.state == WifiStateDisconnected) {
        wifi.which_wifi_state = KLP_State_Wifi_inactive_tag;
    } else {
        wifi.which_wifi_state = KLP_State_Wifi_active_tag;
        describe_network(info, wifi.wifi_state.active);
        if (info.ip_config.type == WifiIpTypeV4) {
            describe_ipv4(info.ip_config, wifi.ip_addresses[wifi.ip_addresses_count++]);
        }
    }
    return update;
}

StateUpdatePtr state_update_of(const UpdaterUpdateState& state) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_update_state_tag);
    update->message.state.update_state = {
        same_number<_KLP_Update_UpdateEvent_MAX, UpdaterUpdateEventsCount>(state.event),
        same_number<_KLP_Update_UpdateAction_MAX, UpdaterUpdateActionsCount>(state.action),
        kUpdateStatuses[state.status],
    };
    return update;
}

StateUpdatePtr state_update_of(const UpdaterCheckState& state, std::string_view version) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_update_check_tag);
    KLP_Update_CheckState& check = update->message.state.update_check;
    check.event = same_number<_KLP_Update_CheckEvent_MAX, UpdaterCheckEventsCount>(state.event);
    if (state.result == UpdaterCheckResultAvailable) {
        check.which_status = KLP_Update_CheckState_available_tag;
        set_text(check.status.available.version, version);
    } else {
        check.which_status = KLP_Update_CheckState_unavailable_tag;
        check.status.unavailable = {kCheckErrors[state.result - UpdaterCheckResultNotAvailable]};
    }
    return update;
}

StateUpdatePtr state_update_of(const TimeSettings& settings) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_timezone_tag);
    KLP_State_Timezone& timezone = update->message.state.timezone;
    const TimeZone& zone = settings.timezone;
    set_text(timezone.name, zone.name);
    if (zone.rules) {
        const DateTime now = datetime_timestamp_to_datetime(vesk_hal_rtc_get_timestamp());
        timezone.offset = zone.rules->standard.offset_minutes;
        set_text(timezone.abbr, tzutil_get_abbr(tzutil_get_info(zone, now)));
    }
    return update;
}

StateUpdatePtr state_update_of(const MatterCommissionedFabrics& fabrics) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_matter_tag);
    const auto status =
        same_number<_KLP_State_MatterCommissioningStatus_MAX, MatterCommissioningStatusMax>(
            fabrics.last_status);
    update->message.state.matter = {
        .fabric_count = fabrics.count,
        .has_state = fabrics.last_status_at != 0,
        .state = {status, static_cast<uint64_t>(fabrics.last_status_at)},
    };
    return update;
}

StateUpdatePtr state_update_of(GuiDisplayId display, const ScreenStreamerFrame& frame) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_frame_tag);
    update->message.state.frame = {
        .screen = same_number<_KLP_Frame_Screen_MAX, GuiDisplayIdMax>(display),
        .width = frame.width,
        .height = frame.height,
        .encoding = static_cast<KLP_Frame_Encoding>(frame.compression),
        .pixel_format = static_cast<KLP_Frame_PixelFormat>(frame.pixel_format),
        .data = update->hold({frame.data.begin(), frame.data.end()}),
    };
    return update;
}

StateUpdatePtr state_update_of(const InputEvent& event) {
    const auto input = describe_input(event.key, event.type);
    if (!input) return nullptr;
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_input_tag);
    update->message.state.input = *input;
    return update;
}

StateUpdatePtr state_update_of(const KelmoTimerSnapshot& snapshot) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_timer_tag);
    update->message.state.timer = {
        .has_json = true,
        .json = {KLP_Util_Compression_PLAIN,
                 update->hold(kelmo_timer_snapshot_serialize(&snapshot))},
    };
    return update;
}

StateUpdatePtr state_update_of(const BleState& state) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_ble_tag);
    KLP_State_Ble_Ble& ble = update->message.state.ble;
    ble.status = same_number<_KLP_State_Ble_ServiceStatus_MAX, BleServiceStatusCount>(state.status);
    ble.has_remote_address = state.status == BleServiceStatusConnected;
    set_text(ble.remote_address, state.remote_device_address);
    return update;
}

StateUpdatePtr state_update_of(const UpdaterSettings& settings) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_auto_update_state_tag);
    update->message.state.auto_update_state = {
        .enabled = settings.autoupdate_enabled,
        .has_interval = true,
        .interval = {static_cast<uint32_t>(settings.autoupdate_interval_start),
                     static_cast<uint32_t>(settings.autoupdate_interval_end)},
    };
    return update;
}

StateUpdatePtr state_update_of(const KelmoTimerProfiles& profiles) {
    auto update = std::make_unique<StateUpdate>(KLP_State_StateUpdate_timer_profiles_tag);
    KLP_Timer_Profiles& list = update->message.state.timer_profiles;
    static_assert(std::extent_v<decltype(list.profiles)> == KelmoTimerProfileIdMax);
    for (const KelmoTimerProfile& profile : profiles) {
        const auto id = static_cast<KelmoTimerProfileId>(list.profiles_count++);
        KLP_Timer_Profile& entry = list.profiles[id];
        set_text(entry.name, kelmo_timer_get_profile_name(id));
        entry.has_json = true;
        entry.json = {KLP_Util_Compression_PLAIN,
                      update->hold(kelmo_timer_profile_serialize(&profile))};
    }
    return update;
}
