#include "applications/services/mqtt/mqtt_settings.h"

#include "lib/secret/secret.h"
#include "lib/setting_provider/settings_file.h"

namespace {

bool read_valid_config(JsonView object, MqttConfig* config) {
    return mqtt_config_read(object, config) && mqtt_config_is_valid(config);
}

SettingsFile<MqttSettings> settings_file() {
    return {"/data/settings.json",
            1,
            {setting::raw("config", &MqttSettings::config, MqttConfig{}, mqtt_config_write,
                          read_valid_config)}};
}

SettingsFile<MqttSavedState> state_file() {
    return {"/data/state.json",
            1,
            {
                setting::string("client_id", &MqttSavedState::client_id, "", kMqttFieldMaxLength),
                setting::string("session_id", &MqttSavedState::session_id, "", kMqttFieldMaxLength),
                setting::string("user_id", &MqttSavedState::user_id, "", kMqttFieldMaxLength),
                setting::string("email", &MqttSavedState::email, "", kMqttFieldMaxLength),
                setting::secret(setting::string("token", &MqttSavedState::token, "",
                                                secret_protected_length(kMqttTokenMaxLength))),
            }};
}

} // namespace

MqttSettings mqtt_settings_load() {
    return settings_file().load();
}

bool mqtt_settings_save(const MqttSettings& settings) {
    return settings_file().save(settings);
}

MqttSavedState mqtt_saved_state_load() {
    MqttSavedState state = state_file().load();
    state.token = secret_unprotect(state.token).value_or("");
    if (state.token.size() > kMqttTokenMaxLength) state.token.clear();
    return state;
}

bool mqtt_saved_state_save(const MqttSavedState& state) {
    MqttSavedState stored = state;
    stored.token = secret_protect(state.token);
    return state_file().save(stored);
}
