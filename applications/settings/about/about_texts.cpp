/*
 * Builds the page texts from the version data, the device name, the radio's stored values and the
 * tick counter. `#888888 ` opens a grey stretch and the next `#` closes it, so captions are grey
 * and values plain. Each call reads the values afresh and returns a finished string.
 */
#include "applications/settings/about/about_texts.h"

#include "applications/services/sl_info/sl_info.h"
#include "applications/settings/settings_frame/screens.h"
#include "lib/device_name/device_name.h"
#include "lib/toolbox/hex.h"
#include "vesk_hal/version.h"

namespace {

// Nine bytes are 18 hex digits, the most that a line gets.
constexpr size_t kSerialBytesPerLine = 9;

/// With every "#" doubled, so that none starts a colour marker.
std::string escaped_device_name() {
    std::string name;
    device_name_get(vesk::Record<DeviceName>{"device_name"}.get(), &name);
    std::string escaped;
    // "A#1" becomes "A##1", which the label shows as a single "#".
    for (const char character : name) escaped.append(character == '#' ? 2 : 1, character);
    return escaped;
}

std::string serial_number() {
    // The line break goes in after digit 18, so the identifier must have at least nine bytes:
    // `insert` does not accept a position past the end. Twelve bytes would give lines of 18 and 6
    // digits.
    return hex_bytes_to_string({vesk_hal_version_uid(), vesk_hal_version_uid_size()})
        .insert(2 * kSerialBytesPerLine, "\n");
}

std::string usb_mac() {
    const uint8_t* mac = vesk_hal_version_get_usb_mac();
    return vesk::format("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                        mac[5]);
}

std::string mac_row(const char* interface, const char* mac) {
    return vesk::format("#888888 Mac address [%s]:#\n%s\n", interface, mac);
}

/// Empty until the co-processor has told.
std::string radio_mac_row(const char* interface, const char* key) {
    // Stays open until the row is formatted, because `mac` points to text that this function does
    // not own.
    const vesk::Record<SlInfo> info{"sl_info"};
    const char* mac = nullptr;
    return sl_info_get_value(info.get(), key, &mac) == SlInfoStatusOk ? mac_row(interface, mac)
                                                                      : "";
}

std::string display_size(GuiDisplayId display) {
    const GuiDisplayParameters* parameters = gui_display_get_parameters(display);
    return vesk::format("%zux%zu", parameters->width, parameters->height);
}

} // namespace

std::string about_general_text() {
    return vesk::format("#888888 Name:# %s\n"
                        "#888888 Serial number:#\n%s\n"
                        "#888888 Hardware version:#\n%u.Q%uB%uC%u\n",
                        escaped_device_name().c_str(), serial_number().c_str(),
                        vesk_hal_version_get_hw_version(), vesk_hal_version_get_hw_target(),
                        vesk_hal_version_get_hw_body(), vesk_hal_version_get_hw_connect()) +
           radio_mac_row("Wi-Fi", "sl_wifi_mac") + radio_mac_row("BLE", "sl_ble_mac") +
           mac_row("USB", usb_mac().c_str()) +
           vesk::format("#888888 Front display:#\n%s (LED)\n"
                        "#888888 Back display:#\n%s (OLED)",
                        display_size(GuiDisplayIdFront).c_str(),
                        display_size(GuiDisplayIdBack).c_str());
}

std::string about_firmware_text() {
    // Whole minutes since start; 1440 make a day. 3000 minutes show as "2d 02h 00m": 3000 / 1440
    // is 2, 50 hours modulo 24 is 2, and no minutes remain.
    const uint32_t minutes = vesk_get_tick() / vesk_kernel_get_tick_frequency() / 60;
    return firmware_version_text() + vesk::format("\n#888888 Uptime:# %" PRIu32 "d %02" PRIu32
                                                  "h %02" PRIu32 "m\n",
                                                  minutes / 1440, minutes / 60 % 24, minutes % 60);
}

std::string about_compliance_text() {
    return vesk::format("#888888 Product:# KELMO Strip\n"
                        "#888888 Model/HVIN:# KS.1\n"
                        "#888888 FCC ID:# %s\n"
                        "#888888 IC:# %s",
                        vesk_hal_version_get_fcc_id(), vesk_hal_version_get_ic_id());
}
