/// Multicast DNS on the Wi-Fi and USB interfaces (record "discovery"): answers for a host name made
/// from the device's name, and publishes the services that others register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum DiscoveryTransportType : uint8_t { DiscoveryTransportTypeTcp, DiscoveryTransportTypeUdp };

/// Gives TXT item `index`, of at most 255 characters, or returns false when there is none. Runs
/// under the network core lock, which it must not take again.
using DiscoveryTxtCallback = std::function<bool(size_t index, std::string* text)>;

struct DiscoveryServiceInfo {
    std::string name;    ///< Of the instance.
    std::string service; ///< The type, such as "_http".
    DiscoveryTxtCallback txt_callback;
    DiscoveryTransportType transport_type = DiscoveryTransportTypeTcp;
    uint16_t port = 0;
};

struct Discovery;

int32_t discovery_srv(void* context);

/// Publishes a service for the rest of the run, on every interface that is or comes up. Any thread;
/// false if the request could not be queued within a second.
bool discovery_add_service(Discovery* discovery, DiscoveryServiceInfo info);

/// The name's letters, in lower case, and digits; "kelmostrip" if it has none. Pure.
std::string discovery_host_name(std::string_view device_name);
