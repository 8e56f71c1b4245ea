/// The service's two files. Only its own thread sees them under "/data".
#pragma once

#include "applications/services/mqtt/mqtt_config.h"
#include "lib/toolbox/json.h"

inline constexpr size_t kMqttFieldMaxLength = 64;
inline constexpr size_t kMqttTokenMaxLength = 512;

struct MqttSettingsV1 {
    MqttConfig config;
};
using MqttSettings = MqttSettingsV1;

/// Who the device is to the broker. All but the client id come from the account service.
struct MqttSavedStateV1 {
    std::string client_id;
    std::string session_id;
    std::string user_id;
    std::string email;
    std::string token; ///< Never logged, and sealed in the file.

    /// Whether this amounts to a link with an account.
    bool is_valid() const {
        return !client_id.empty() && !session_id.empty() && !user_id.empty() && !email.empty() &&
               !token.empty();
    }
};
using MqttSavedState = MqttSavedStateV1;

bool mqtt_config_write(const MqttConfig& config, JsonRef object);
bool mqtt_config_read(JsonView object, MqttConfig* config);

MqttSettings mqtt_settings_load();
bool mqtt_settings_save(const MqttSettings& settings);

MqttSavedState mqtt_saved_state_load();
bool mqtt_saved_state_save(const MqttSavedState& state);
