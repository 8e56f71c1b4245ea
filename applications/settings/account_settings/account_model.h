/// The app's view of the cloud link. Every call waits for that service.
#pragma once

#include "applications/services/mqtt/mqtt.h"

enum AccountModelState : uint8_t {
    AccountModelStateNotConnected,
    AccountModelStateConnectedNotLinked,
    AccountModelStateConnectedLinked,
};

struct AccountModel {
    vesk::Record<Mqtt> mqtt{"mqtt"};
};

AccountModelState account_model_get_state(const AccountModel& model);
/// Whether connected or not.
bool account_model_is_linked(const AccountModel& model);
std::string account_model_get_email(const AccountModel& model);
/// "a...@example.org": the front display is for everybody to read. Empty without an "@".
std::string account_settings_get_short_email(const AccountModel& model);

/// The code, if the cloud sends one, comes as an event of the link.
void account_model_request_link_pin(const AccountModel& model);
void account_model_unlink(const AccountModel& model);
