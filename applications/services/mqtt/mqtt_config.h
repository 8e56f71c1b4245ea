/// Which broker the cloud link talks to, and how. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kMqttServerUrlMaxLength = 64;
/// As a `server_url`, stands for the built-in broker.
inline constexpr char kMqttDefaultServer[] = "default";

enum MqttClientCertType : uint8_t {
    MqttClientCertTypeDefault, ///< The device's own, held by the co-processor.
    MqttClientCertTypeCustom,  ///< "device.crt" and "device.key" in the service's assets folder.
    MqttClientCertTypeNone,
    MqttClientCertTypeMax,
};

inline constexpr std::array<const char*, MqttClientCertTypeMax> mqtt_config_client_cert_types{
    "default", "custom", "none"};

struct MqttConfig {
    std::string server_url = kMqttDefaultServer;
    MqttClientCertType client_cert_type = MqttClientCertTypeDefault;
    bool ignore_server_cert = false;
};

/// The URL is "default", or a "mqtt://" or "mqtts://" one of at most 64 characters.
bool mqtt_config_is_valid(const MqttConfig* config);

/// One compact JSON object.
std::string mqtt_config_serialize(const MqttConfig* config);

/// False unless all three members are there with the right types and the URL is not too long to
/// keep. It does not test validity.
bool mqtt_config_deserialize(MqttConfig* config, std::string_view text);
