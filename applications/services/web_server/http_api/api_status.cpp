#include "applications/services/intercom/intercom.h"
#include "applications/services/power/power.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/updater/updater.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "lib/api_version/api_version.h"
#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "vesk_hal/rtc.h"
#include "vesk_hal/version.h"

#include <mongoose.h>

#include <algorithm>

namespace {

uint64_t boot_timestamp = 0;

/// Leaves the member out until the co-processor has told.
void set_coprocessor_value(Json& object, std::string_view member, const char* key) {
    const vesk::Record<SlInfo> info{"sl_info"};
    const char* value = nullptr;
    if (sl_info_get_value(info.get(), key, &value) == SlInfoStatusOk) object.set(member, value);
}

const char* firmware_security() {
    constexpr const char* kBySignatureFlags[] = {"insecure", "other", "other", "secure"};
    uint32_t flags = 0;
    return updater_get_active_security_flags(&flags) ? kBySignatureFlags[flags & 0b11] : "unknown";
}

Json status_get_device() {
    const uint8_t* mac = vesk_hal_version_get_usb_mac();
    Json device = Json::object();
    device.set("serial_number",
               hex_bytes_to_string({vesk_hal_version_uid(), vesk_hal_version_uid_size()}));
    device.set("usb_mac", vesk::format("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                                       mac[3], mac[4], mac[5]));
    set_coprocessor_value(device, "wifi_mac", "sl_wifi_mac");
    set_coprocessor_value(device, "ble_mac", "sl_ble_mac");

    constexpr VeskHalFlashOtpBlock kBlocks[] = {VeskHalOtpBlockOtp1, VeskHalOtpBlockOtp2,
                                                VeskHalOtpBlockOtp3, VeskHalOtpBlockOtp4};
    const bool otp_valid = std::ranges::all_of(kBlocks, vesk_hal_version_is_otp_valid);
    device.set("otp_valid", otp_valid);
    if (otp_valid) {
        device.set("otp_model", vesk_hal_version_get_name_ptr());
        device.set("otp_timestamp", vesk_hal_version_get_hw_timestamp());
    }
    device.set("firmware_security", firmware_security());
    return device;
}

Json status_get_firmware() {
    const Version* version = version_get();
    const std::string dirty = version_get_dirty_flag(version) ? "-dirty" : "";
    Json firmware = Json::object()
                        .set("version", version_get_version(version))
                        .set("target", version_get_target(version))
                        .set("branch", version_get_gitbranch(version))
                        .set("build_date", version_get_builddate(version))
                        .set("commit_hash", version_get_githash(version) + dirty)
                        .set("intercom_version", intercom_get_version_string());
    set_coprocessor_value(firmware, "nwp_version", "sl_nwp_firmware");
    firmware.set("matter_version", "1.0");
    return firmware;
}

std::string format_uptime() {
    // Unlike the kernel's tick, this clock does not wrap after 49 days.
    const auto seconds = static_cast<unsigned long>(mg_millis() / 1000);
    return vesk::format("%02lud %02luh %02lum %02lus", seconds / 86400, seconds / 3600 % 24,
                        seconds / 60 % 60, seconds % 60);
}

Json status_get_system() {
    UpdaterSettings settings;
    updater_get_settings(vesk::Record<Updater>{"updater"}.get(), &settings);
    return Json::object()
        .set("api_semver", web_server_get_api_version_string())
        .set("uptime", format_uptime())
        .set("boot_time", boot_timestamp)
        .set("auto_update_enabled", settings.autoupdate_enabled);
}

Json status_get_power() {
    PowerInfo info;
    power_get_info(vesk::Record<Power>{"power"}.get(), &info);
    const char* charging = info.is_full_charged ? "charged" : "charging";
    return Json::object()
        .set("state", info.is_charging ? charging : "discharging")
        .set("battery_charge", info.charge)
        .set("battery_voltage", static_cast<int>(info.voltage_battery))
        .set("battery_current", info.current_battery)
        .set("usb_voltage", static_cast<int>(info.voltage_usb));
}

Json status_get_all() {
    return Json::object()
        .set("device", status_get_device())
        .set("firmware", status_get_firmware())
        .set("system", status_get_system())
        .set("power", status_get_power());
}

template <Json (*report)()>
void http_api_status_callback(HttpConnection& http, const HttpRequest&) {
    http.reply_object(report());
}

constexpr HttpHandler kRoutes[] = {
    {"", HttpMethodGet, http_api_status_callback<status_get_all>},
    {"device", HttpMethodGet, http_api_status_callback<status_get_device>},
    {"firmware", HttpMethodGet, http_api_status_callback<status_get_firmware>},
    {"system", HttpMethodGet, http_api_status_callback<status_get_system>},
    {"power", HttpMethodGet, http_api_status_callback<status_get_power>},
};

} // namespace

constinit const HttpRoutes status_handlers{kRoutes};

void http_api_status_init() {
    boot_timestamp = vesk_hal_rtc_get_timestamp();
}
