/// What a maker fills in before shipping: service addresses, USB identity and regulatory texts.
///
/// All but the public resolver are placeholders. Names under `.invalid` never resolve (RFC 6761).
#pragma once

#include <cstdint>

namespace product {

inline constexpr char maker_name[] = "KELMO";

inline constexpr char broker_url[] = "mqtts://mqtt.kelmo.invalid:8883";
inline constexpr char update_directory_url[] = "https://update.kelmo.invalid/directory.json";
inline constexpr char time_server_url[] = "udp://time.kelmo.invalid:123";
/// Asked when the Wi-Fi network names no DNS server.
inline constexpr char fallback_dns_url[] = "udp://9.9.9.9:53";

// Pages that the owner is sent to. Those without a scheme are read off the small display.
inline constexpr char account_page[] = "my.kelmo.invalid";
inline constexpr char compliance_page[] = "kelmo.invalid/compliance";
inline constexpr char cli_manual_url[] = "https://docs.kelmo.invalid/cli";
inline constexpr char wifi_help_url[] = "https://docs.kelmo.invalid/wifi";

/// The pair that pid.codes reserves for testing; it must not leave the workshop.
inline constexpr uint16_t usb_vendor_id = 0x1209;
inline constexpr uint16_t usb_product_id = 0x0001;
/// Offered by browsers when the device is plugged in: its own web interface.
inline constexpr char usb_landing_host[] = "10.0.4.20";

inline constexpr char fcc_id[] = "XXXXX-KS1";
inline constexpr char ic_id[] = "00000-KS1";

} // namespace product
