/*
 * Answers the app's questions about the account by asking the MQTT service each time; nothing is
 * cached, so two calls in a row may differ. Connection state comes from the service's status,
 * while linkage and email come from its session info, which is why an account can be linked
 * without a connection.
 */
#include "applications/settings/account_settings/account_model.h"

namespace {

MqttSessionInfo session_info(const AccountModel& model) {
    MqttSessionInfo info;
    mqtt_get_session_info(model.mqtt.get(), &info);
    return info;
}

} // namespace

AccountModelState account_model_get_state(const AccountModel& model) {
    switch (mqtt_get_status(model.mqtt.get())) {
    case MqttStatusConnectedLinked: return AccountModelStateConnectedLinked;
    case MqttStatusConnectedNotLinked: return AccountModelStateConnectedNotLinked;
    default: return AccountModelStateNotConnected;
    }
}

bool account_model_is_linked(const AccountModel& model) {
    return session_info(model).is_valid;
}

std::string account_model_get_email(const AccountModel& model) {
    return session_info(model).email;
}

std::string account_settings_get_short_email(const AccountModel& model) {
    const std::string email = account_model_get_email(model);
    const size_t at = email.find('@');
    // An empty address ends here too, so the first letter and the tail are taken only from text
    // that has them.
    return at == std::string::npos ? "" : vesk::format("%c...%s", email[0], &email[at]);
}

void account_model_request_link_pin(const AccountModel& model) {
    mqtt_request_link_pin(model.mqtt.get());
}

void account_model_unlink(const AccountModel& model) {
    mqtt_unlink(model.mqtt.get());
}
