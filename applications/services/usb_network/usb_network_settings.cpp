#include "applications/services/usb_network/usb_network_settings.h"

#include "lib/setting_provider/settings_file.h"

namespace {

Setting<UsbNetworkIpConfig> address(const char* name,
                                    UsbNetworkIpAddress UsbNetworkIpConfig::*member,
                                    const UsbNetworkIpAddress& default_value) {
    return setting::custom(name, member, default_value, ipv4_to_text, ipv4_from_text);
}

} // namespace

UsbNetworkSettings usb_network_settings_load() {
    const auto ip_config =
        setting::group("ip_config", &UsbNetworkSettings::ip_config,
                       {
                           address("address", &UsbNetworkIpConfig::address, {10, 0, 4, 20}),
                           address("netmask", &UsbNetworkIpConfig::netmask, {255, 255, 255, 0}),
                           address("gateway", &UsbNetworkIpConfig::gateway, {0, 0, 0, 0}),
                       });
    return SettingsFile<UsbNetworkSettings>{"/data/settings.json", 1, {ip_config}}.load();
}
