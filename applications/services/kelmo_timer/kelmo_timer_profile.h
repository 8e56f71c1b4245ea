/// A stored timer configuration, and the JSON text in which it travels. Any thread.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_common.h"

#include <string>

/// One for each position of the mode switch that starts the main app.
enum KelmoTimerProfileId : uint8_t {
    KelmoTimerProfileIdKelmo,
    KelmoTimerProfileIdCustom,
    KelmoTimerProfileIdMax,
};

struct KelmoTimerMetadata {
    int sort_order = 0;
    char title[129]{};
    char card_id[kKelmoTimerCardIdLength + 1]{};
};

struct KelmoTimerProfile {
    KelmoAppConfig app_config{};
    KelmoTimerConfig timer_config{};
    KelmoTimerMetadata metadata{};
    int64_t timestamp_ms = 0; ///< of the last change, since 1970 UTC
};

std::string kelmo_timer_profile_serialize(const KelmoTimerProfile* profile);

/// Checks the shape, not the limits. After false, discard `profile`.
bool kelmo_timer_profile_deserialize(KelmoTimerProfile* profile, const char* json_text,
                                     size_t json_text_len);

bool kelmo_timer_profile_is_valid(const KelmoTimerProfile* profile);
