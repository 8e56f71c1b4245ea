#include "applications/services/mqtt/mqtt_settings.h"

#include "lib/vesk/vesk.h"

#include <algorithm>

bool mqtt_config_is_valid(const MqttConfig* config) {
    vesk_check(config);
    const std::string& url = config->server_url;
    return (url == kMqttDefaultServer || url.starts_with("mqtt://") ||
            url.starts_with("mqtts://")) &&
           url.size() <= kMqttServerUrlMaxLength &&
           config->client_cert_type < MqttClientCertTypeMax;
}

bool mqtt_config_write(const MqttConfig& config, JsonRef object) {
    vesk_check(config.client_cert_type < MqttClientCertTypeMax);
    object.set("server_url", config.server_url)
        .set("client_cert_type", mqtt_config_client_cert_types[config.client_cert_type])
        .set("ignore_server_cert", config.ignore_server_cert);
    return true;
}

bool mqtt_config_read(JsonView object, MqttConfig* config) {
    const auto url = object["server_url"].as_string();
    const auto ignore_server_cert = object["ignore_server_cert"].as_bool();
    const auto& types = mqtt_config_client_cert_types;
    const auto type =
        std::find(types.begin(), types.end(), object["client_cert_type"].as_string().value_or(""));
    // A URL that was cut to fit would name another host or port.
    if (!url || url->size() > kMqttServerUrlMaxLength) return false;
    if (type == types.end() || !ignore_server_cert) return false;

    *config = {std::string{*url}, static_cast<MqttClientCertType>(type - types.begin()),
               *ignore_server_cert};
    return true;
}

std::string mqtt_config_serialize(const MqttConfig* config) {
    vesk_check(config);
    Json object = Json::object();
    mqtt_config_write(*config, object);
    return object.print();
}

bool mqtt_config_deserialize(MqttConfig* config, std::string_view text) {
    vesk_check(config);
    return mqtt_config_read(Json::parse(text), config);
}
