#include "applications/services/wifi/wifi.h"

#include "lib/bytes/bytes.h"
#include "lib/network/ipv4_text.h"

namespace {

std::string join_groups(std::span<const uint16_t> groups) {
    std::string text;
    for (const uint16_t group : groups) text += vesk::format(text.empty() ? "%hx" : ":%hx", group);
    return text;
}

} // namespace

std::string wifi_format_bssid(const WifiMacAddress& bssid) {
    std::string text;
    for (const uint8_t byte : bssid) {
        text += vesk::format(text.empty() ? "%02hhX" : ":%02hhX", byte);
    }
    return text;
}

std::string wifi_format_ipv4(const WifiIpv4& address) {
    std::string text;
    ipv4_to_text(address, &text);
    return text;
}

std::string wifi_format_ipv6(const WifiIpv6& address) {
    std::array<uint16_t, 8> groups;
    ByteReader reader{address};
    size_t zeros = 0, longest_zeros = 0, longest_end = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i] = reader.u16_be();
        zeros = groups[i] == 0 ? zeros + 1 : 0;
        if (zeros > longest_zeros) {
            longest_zeros = zeros;
            longest_end = i + 1;
        }
    }
    if (longest_zeros < 2) return join_groups(groups);
    return join_groups(std::span{groups}.first(longest_end - longest_zeros)) +
           "::" + join_groups(std::span{groups}.subspan(longest_end));
}
