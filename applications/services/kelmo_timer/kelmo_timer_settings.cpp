/*
 * Loads and saves the timer's settings, one JSON file for each profile, and the last snapshot of
 * the timer in a file of its own. settings_file() and state_file() describe the JSON fields, each
 * with its default and the struct member it fills, and the public functions run a load or a save
 * on such a description. The defaults let a load recognise an incomplete settings file, which it
 * replaces with the profile's own defaults and writes back at once.
 */
#include "applications/services/kelmo_timer/kelmo_timer_settings.h"

#include "lib/setting_provider/settings_file.h"
#include "lib/toolbox/strint.h"
#include "lib/toolbox/text.h"

namespace {

// Indexed by profile id, so the order has to follow that enum.
constexpr const char* kSettingsPaths[KelmoTimerProfileIdMax] = {"/data/settings_kelmo.json",
                                                                "/data/settings_custom.json"};

// In code, because a table of these mostly empty records would waste flash.
void kelmo_timer_settings_v1_apply_defaults(KelmoTimerSettings& settings,
                                            KelmoTimerProfileId profile_id) {
    if (profile_id == KelmoTimerProfileIdCustom) {
        // Assigning the whole struct also resets what is not listed here: demo mode goes back to
        // off.
        settings = {{
            .app_config = {"keep_out", true, true},
            .timer_config = {.mode = KelmoTimerModeInfinite},
            .metadata = {-1, "ZEN", "00000000-0000-0000-0000-000000000001"},
        }};
    } else {
        settings = {{
            .app_config = {"kelmo", true, false},
            .timer_config = {.mode = KelmoTimerModeInterval,
                             .interval = kKelmoTimerDefaultIntervals},
            .metadata = {-1, "KELMO", "00000000-0000-0000-0000-000000000000"},
        }};
    }
}

// The timestamp is kept as decimal text; the cast makes the argument fit %lld whatever type
// int64_t is on the platform.
bool write_timestamp(const int64_t& timestamp_ms, std::string* text) {
    *text = vesk::format("%lld", static_cast<long long>(timestamp_ms));
    return true;
}

bool read_timestamp(const char* text, int64_t* timestamp_ms) {
    return strint_to_int64(text, nullptr, timestamp_ms, 10) == StrintParseNoError;
}

bool write_timer_config(const KelmoTimerConfig& config, JsonRef json) {
    kelmo_timer_common_serialize_timer_config(&config, json);
    return true;
}

bool read_timer_config(JsonView json, KelmoTimerConfig* config) {
    return kelmo_timer_common_deserialize_timer_config(config, json);
}

// An absent mode reads as KelmoTimerModeMax, and an absent theme or id as an empty string.
// kelmo_timer_settings_load() looks for exactly these values, so a default changed here has to be
// changed in the test there.
SettingsFile<KelmoTimerSettings> settings_file(KelmoTimerProfileId profile_id) {
    using namespace setting;
    using App = KelmoAppConfig;
    using Metadata = KelmoTimerMetadata;
    using Profile = KelmoTimerProfile;

    // Has to come before the path is looked up, which would otherwise read past the table.
    vesk_check(profile_id < KelmoTimerProfileIdMax);
    // clang-format off
    return {kSettingsPaths[profile_id], 1, {
        group("profile", &KelmoTimerSettings::profile, {
            group("app_config", &Profile::app_config, {
                string("theme_name", &App::theme_name, ""),
                boolean("is_smart_home_enabled", &App::is_smart_home_enabled, true),
                boolean("is_show_work_only_enabled", &App::is_show_work_only_enabled, false),
            }),
            raw("timer_config", &Profile::timer_config, {.mode = KelmoTimerModeMax},
                write_timer_config, read_timer_config),
            group("metadata", &Profile::metadata, {
                integer("sort_order", &Metadata::sort_order, 0),
                string("title", &Metadata::title, ""),
                string("id", &Metadata::card_id, ""),
            }),
            custom("timestamp_ms", &Profile::timestamp_ms, 0, write_timestamp, read_timestamp),
        }),
        boolean("is_demo_mode_enabled", &KelmoTimerSettings::is_demo_mode_enabled, false),
    }};
    // clang-format on
}

bool write_snapshot(const KelmoTimerSnapshot& snapshot, JsonRef json) {
    return kelmo_timer_snapshot_serialize_raw(&snapshot, json);
}

// Reading includes the validity check against the clock, so a file stamped more than a minute
// ahead of the present clock yields no snapshot.
bool read_snapshot(JsonView json, KelmoTimerSnapshot* snapshot) {
    return kelmo_timer_snapshot_deserialize_raw(snapshot, json);
}

SettingsFile<KelmoTimerSavedState> state_file() {
    const auto snapshot = setting::raw("snapshot", &KelmoTimerSavedState::snapshot,
                                       KelmoTimerSnapshot{}, write_snapshot, read_snapshot);
    return {"/data/state.json", 1, {snapshot}};
}

} // namespace

KelmoTimerSettings kelmo_timer_settings_load(KelmoTimerProfileId profile_id) {
    KelmoTimerSettings settings = settings_file(profile_id).load();
    const KelmoTimerProfile& profile = settings.profile;
    if (profile.timer_config.mode == KelmoTimerModeMax || !*profile.app_config.theme_name ||
        !*profile.metadata.card_id) {
        kelmo_timer_settings_v1_apply_defaults(settings, profile_id);
        kelmo_timer_settings_save(settings, profile_id);
    }
    return settings;
}

// Takes a copy, so the theme filled in below does not reach the caller's settings. Mode and card
// id are up to the caller: without them the next load puts the defaults in place of the file.
void kelmo_timer_settings_save(KelmoTimerSettings settings, KelmoTimerProfileId profile_id) {
    // A profile may arrive without a theme, but the next load would take such a file for damaged.
    if (auto& theme_name = settings.profile.app_config.theme_name; !*theme_name) {
        text_copy(theme_name, kKelmoDefaultThemeName);
    }
    settings_file(profile_id).save(settings);
}

KelmoTimerSavedState kelmo_timer_saved_state_load() {
    return state_file().load();
}

void kelmo_timer_saved_state_save(const KelmoTimerSavedState& saved_state) {
    state_file().save(saved_state);
}
