/*
 * Turns the configuration of a timer into JSON members and back, and checks it against the limits.
 * The mode decides which further members are written or expected, so it is read first and the
 * matching reader follows. Reading and checking limits are separate steps: a configuration that
 * was read may still be out of range until a validity function has accepted it.
 */
#include "applications/services/kelmo_timer/kelmo_timer_common.h"

#include "applications/services/kelmo_timer/json_fields.h"
#include "vesk_hal/rtc.h"

#include <algorithm>
#include <cctype>

namespace {

// Serves both directions: the mode is the index when writing, and the index found becomes the mode
// when reading. The order must therefore follow KelmoTimerMode, and a changed spelling makes texts
// already stored or sent unreadable.
constexpr std::string_view kModeNames[KelmoTimerModeMax] = {"INFINITE", "SIMPLE", "INTERVAL"};

// Both ends belong to the range: 300000 ms passes and 299999 ms does not.
bool is_valid_interval_time(uint32_t time_ms) {
    return time_ms >= kKelmoTimerIntervalMinMs && time_ms <= kKelmoTimerIntervalMaxMs;
}

} // namespace

void kelmo_timer_common_serialize_app_config(const KelmoAppConfig* config, JsonRef json) {
    json.set("theme", config->theme_name)
        .set("show_work_phase_only", config->is_show_work_only_enabled)
        .set("trigger_smart_home", config->is_smart_home_enabled);
}

void kelmo_timer_common_serialize_infinite_config(JsonRef json) {
    json.set("type", kModeNames[KelmoTimerModeInfinite]);
}

void kelmo_timer_common_serialize_simple_config(const KelmoTimerSimpleConfig* config,
                                                JsonRef json) {
    json.set("type", kModeNames[KelmoTimerModeSimple]).set("total_time_ms", config->total_time_ms);
}

void kelmo_timer_common_serialize_interval_config(const KelmoTimerIntervalConfig* config,
                                                  JsonRef json) {
    json.set("type", kModeNames[KelmoTimerModeInterval])
        .set("interval_work_ms", config->work_time_ms)
        .set("interval_rest_ms", config->rest_time_ms)
        .set("interval_work_cycles_count", config->cycles_count)
        .set("is_autostart_enabled", config->is_autostart_enabled);
}

void kelmo_timer_common_serialize_timer_config(const KelmoTimerConfig* config, JsonRef json) {
    // Only the part that the mode names is written, so values left over in the other part do not
    // survive a round trip.
    switch (config->mode) {
    case KelmoTimerModeInfinite: kelmo_timer_common_serialize_infinite_config(json); break;
    case KelmoTimerModeSimple:
        kelmo_timer_common_serialize_simple_config(&config->simple, json);
        break;
    case KelmoTimerModeInterval:
        kelmo_timer_common_serialize_interval_config(&config->interval, json);
        break;
    default: break;
    }
}

bool kelmo_timer_common_deserialize_app_config(KelmoAppConfig* config, JsonView json) {
    return read_text(config->theme_name, json["theme"]) &&
           read_field(config->is_show_work_only_enabled, json["show_work_phase_only"]) &&
           read_field(config->is_smart_home_enabled, json["trigger_smart_home"]);
}

bool kelmo_timer_common_deserialize_timer_mode(KelmoTimerMode* mode, JsonView json) {
    // The comparison is exact, including case. "INTERVAL" is found at index 2, which is its mode.
    // For an unknown name the search stops at the end, index 3, and that is KelmoTimerModeMax, so
    // failure needs no separate branch.
    const auto* name = std::ranges::find(kModeNames, json["type"].as_string().value_or(""));
    *mode = static_cast<KelmoTimerMode>(name - kModeNames);
    return *mode != KelmoTimerModeMax;
}

bool kelmo_timer_common_deserialize_simple_config(KelmoTimerSimpleConfig* config, JsonView json) {
    return read_field(config->total_time_ms, json["total_time_ms"]);
}

bool kelmo_timer_common_deserialize_interval_config(KelmoTimerIntervalConfig* config,
                                                    JsonView json) {
    return read_field(config->work_time_ms, json["interval_work_ms"]) &&
           read_field(config->rest_time_ms, json["interval_rest_ms"]) &&
           read_field(config->cycles_count, json["interval_work_cycles_count"]) &&
           read_field(config->is_autostart_enabled, json["is_autostart_enabled"]);
}

bool kelmo_timer_common_deserialize_timer_config(KelmoTimerConfig* config, JsonView json) {
    if (!kelmo_timer_common_deserialize_timer_mode(&config->mode, json)) return false;
    switch (config->mode) {
    case KelmoTimerModeSimple:
        return kelmo_timer_common_deserialize_simple_config(&config->simple, json);
    case KelmoTimerModeInterval:
        return kelmo_timer_common_deserialize_interval_config(&config->interval, json);
    // Only the infinite mode gets here, and it has no members of its own to read.
    default: return true;
    }
}

int64_t kelmo_timer_common_now_ms() {
    return static_cast<int64_t>(vesk_hal_rtc_get_timestamp_ms());
}

bool kelmo_timer_common_is_valid_card_id(std::string_view card_id) {
    constexpr std::string_view kLayout = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    // Ranges of different length are unequal, so the text must have exactly the 36 characters of
    // the layout. Digits may be in either case. The character is taken as unsigned because
    // std::isxdigit is undefined for negative values, which bytes of UTF-8 text can be where char
    // is signed.
    return std::ranges::equal(card_id, kLayout, [](unsigned char found, char wanted) {
        return wanted == 'x' ? std::isxdigit(found) != 0 : found == wanted;
    });
}

bool kelmo_timer_common_is_valid_simple_config(const KelmoTimerSimpleConfig* config) {
    // Zero is accepted here, unlike for intervals. The longest countdown is 86400000 ms.
    return config->total_time_ms <= kKelmoTimerSimpleMaxMs;
}

bool kelmo_timer_common_is_valid_interval_config(const KelmoTimerIntervalConfig* config) {
    // At the upper limits, 35 times 8 hours of work and as much rest come to 2016000000 ms, which
    // still fits in 32 bits. Check such sums again before raising a limit.
    return config->cycles_count >= kKelmoTimerCyclesMin &&
           config->cycles_count <= kKelmoTimerCyclesMax &&
           is_valid_interval_time(config->work_time_ms) &&
           is_valid_interval_time(config->rest_time_ms);
}
