/*
 * Converts a stored profile to and from its JSON text and decides whether its values may be used.
 * Deserializing judges only the shape, so a caller must also ask for validity before keeping the
 * result.
 */
#include "applications/services/kelmo_timer/kelmo_timer_profile.h"

#include "applications/services/kelmo_timer/json_fields.h"
#include "lib/vesk/check.h"

std::string kelmo_timer_profile_serialize(const KelmoTimerProfile* profile) {
    vesk_check(profile);
    Json timer_settings = Json::object();
    kelmo_timer_common_serialize_timer_config(&profile->timer_config, timer_settings);
    Json app_config = Json::object();
    kelmo_timer_common_serialize_app_config(&profile->app_config, app_config);

    // Members are printed in the order they are set here, and the JSON test compares the whole
    // text.
    return Json::object()
        .set("sort_order", profile->metadata.sort_order)
        .set("title", profile->metadata.title)
        .set("id", profile->metadata.card_id)
        .set("timer_settings", std::move(timer_settings))
        .set("kelmo_strip_settings", std::move(app_config))
        .set("profile_timestamp_ms", profile->timestamp_ms)
        .print();
}

bool kelmo_timer_profile_deserialize(KelmoTimerProfile* profile, const char* json_text,
                                     size_t json_text_len) {
    vesk_check(profile);
    *profile = {};
    const Json json = Json::parse({json_text, json_text_len});
    // Absent or null settings keep the defaults from the reset above. Settings of another kind
    // must be readable, or the whole profile fails.
    const JsonView app_config = json["kelmo_strip_settings"];
    KelmoTimerMetadata& metadata = profile->metadata;

    // Stops at the first member that fails, so the later ones keep their defaults.
    return read_field(metadata.sort_order, json["sort_order"]) &&
           read_text(metadata.title, json["title"]) && read_text(metadata.card_id, json["id"]) &&
           kelmo_timer_common_deserialize_timer_config(&profile->timer_config,
                                                       json["timer_settings"]) &&
           (!app_config || app_config.is_null() ||
            kelmo_timer_common_deserialize_app_config(&profile->app_config, app_config)) &&
           read_field(profile->timestamp_ms, json["profile_timestamp_ms"]);
}

bool kelmo_timer_profile_is_valid(const KelmoTimerProfile* profile) {
    vesk_check(profile);
    // Comes before the mode, so an infinite timer needs a proper card id too. The timestamp is not
    // judged here; the service corrects one from the future when it stores the profile.
    if (!kelmo_timer_common_is_valid_card_id(profile->metadata.card_id)) return false;
    const KelmoTimerConfig& config = profile->timer_config;
    switch (config.mode) {
    case KelmoTimerModeInfinite: return true;
    case KelmoTimerModeSimple: return kelmo_timer_common_is_valid_simple_config(&config.simple);
    case KelmoTimerModeInterval:
        return kelmo_timer_common_is_valid_interval_config(&config.interval);
    default: return false;
    }
}
