/*
 * Turns a timer snapshot into JSON and back, and decides which snapshots are acceptable. Writing
 * and reading both branch on the type, so the times appear in the text just for the types that use
 * them. On reading, the first field that fails ends the attempt, except in the app config, which
 * falls back to a default. Ranges, the form of the card id and the timestamp are checked at the
 * end by kelmo_timer_snapshot_is_valid(), which can also be called by itself.
 */
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"

#include "applications/services/kelmo_timer/json_fields.h"
#include "lib/toolbox/text.h"
#include "lib/vesk/check.h"

#include <algorithm>

namespace {

// The position is the type's value, for writing and reading alike. A type added without a name
// would leave an empty entry, which equals the "" that read_timer() puts in for a missing type.
constexpr std::string_view kTypeNames[KelmoTimerSnapshotTypeMax] = {"NOT_STARTED", "INFINITE",
                                                                    "SIMPLE", "INTERVAL"};

/// How far the clock of another device may be ahead of ours.
constexpr int64_t kMaxClockLeadMs = 60'000;
// Work and rest alternate from index 0, and no rest follows the last work: 4 cycles have the
// indices 0 to 6, and 2 * 4 - 2 is 6.
constexpr uint32_t kMaxIntervalIndex = 2 * kKelmoTimerCyclesMax - 2;

void write_interval(const KelmoTimerSnapshotInterval& interval, JsonRef json) {
    Json settings = Json::object();
    kelmo_timer_common_serialize_interval_config(&interval.config, settings);
    json.set("current_interval", interval.state.index)
        .set("current_interval_time_total_ms", interval.state.time_total_ms)
        .set("current_interval_time_left_ms", interval.state.time_left_ms)
        .set("interval_settings", std::move(settings));
}

bool read_common(KelmoTimerSnapshotCommon& common, JsonView json) {
    const std::string_view card_id = json["card_id"].as_string().value_or("");
    // The length has to match exactly, and a missing id counts as empty and fails here. The form
    // of the id is checked later, with the whole snapshot.
    return card_id.size() == kKelmoTimerCardIdLength && text_copy(common.card_id, card_id) &&
           read_field(common.is_paused, json["is_paused"]);
}

bool read_interval(KelmoTimerSnapshotInterval& interval, JsonView json) {
    return read_field(interval.state.index, json["current_interval"]) &&
           read_field(interval.state.time_total_ms, json["current_interval_time_total_ms"]) &&
           read_field(interval.state.time_left_ms, json["current_interval_time_left_ms"]) &&
           kelmo_timer_common_deserialize_interval_config(&interval.config,
                                                          json["interval_settings"]);
}

bool read_timer(KelmoTimerSnapshot& snapshot, JsonView json) {
    // For an unknown name find() returns the end of the table, so the difference is 4,
    // KelmoTimerSnapshotTypeMax, and the switch returns false. "SIMPLE" gives 2.
    const auto* name = std::ranges::find(kTypeNames, json["type"].as_string().value_or(""));
    snapshot.type = static_cast<KelmoTimerSnapshotType>(name - kTypeNames);
    switch (snapshot.type) {
    case KelmoTimerSnapshotTypeNotStarted: return true;
    case KelmoTimerSnapshotTypeInfinite: return read_common(snapshot.common, json);
    case KelmoTimerSnapshotTypeSimple:
        return read_common(snapshot.common, json) &&
               read_field(snapshot.simple.time_left_ms, json["time_left_ms"]);
    case KelmoTimerSnapshotTypeInterval:
        return read_common(snapshot.common, json) && read_interval(snapshot.interval, json);
    default: return false;
    }
}

/// A timer is worth more than its looks, so a bad app config only gives the default one.
KelmoAppConfig read_app_config(JsonView json) {
    KelmoAppConfig config;
    if (!kelmo_timer_common_deserialize_app_config(&config, json)) {
        // Replaces the whole config, so that nothing a failed read may have filled in remains.
        config = {.is_smart_home_enabled = true};
        text_copy(config.theme_name, kKelmoDefaultThemeName);
    }
    return config;
}

bool is_valid_interval(const KelmoTimerSnapshotInterval& interval) {
    const KelmoTimerIntervalState& state = interval.state;
    // The time left may not exceed the total, because TimerMachine::apply_snapshot() subtracts it
    // from the total in unsigned numbers: with a total of 1,500,000 ms, 1,500,001 ms left is
    // refused.
    return kelmo_timer_common_is_valid_interval_config(&interval.config) &&
           state.index <= kMaxIntervalIndex &&
           state.time_left_ms <= std::min(state.time_total_ms, kKelmoTimerIntervalMaxMs);
}

} // namespace

bool kelmo_timer_snapshot_serialize_raw(const KelmoTimerSnapshot* snapshot, JsonRef json) {
    // The type indexes kTypeNames below, so its range has to be checked first.
    vesk_check(snapshot && snapshot->type < KelmoTimerSnapshotTypeMax);
    Json timer = Json::object().set("type", kTypeNames[snapshot->type]);
    if (snapshot->type != KelmoTimerSnapshotTypeNotStarted) {
        timer.set("card_id", snapshot->common.card_id).set("is_paused", snapshot->common.is_paused);
    }
    if (snapshot->type == KelmoTimerSnapshotTypeSimple) {
        timer.set("time_left_ms", snapshot->simple.time_left_ms);
    } else if (snapshot->type == KelmoTimerSnapshotTypeInterval) {
        write_interval(snapshot->interval, timer);
    }
    Json app_config = Json::object();
    kelmo_timer_common_serialize_app_config(&snapshot->app_config, app_config);
    timer.set("kelmo_strip_settings", std::move(app_config));

    json.set("snapshot", std::move(timer)).set("snapshot_timestamp_ms", snapshot->timestamp_ms);
    return true;
}

std::string kelmo_timer_snapshot_serialize(const KelmoTimerSnapshot* snapshot) {
    const Json json = Json::object();
    kelmo_timer_snapshot_serialize_raw(snapshot, json);
    return json.print();
}

// The whole struct is assigned anew, so nothing the caller's snapshot held before remains, and
// fields that the type does not carry keep their defaults. The timestamp is required of every
// type, NotStarted included.
bool kelmo_timer_snapshot_deserialize_raw(KelmoTimerSnapshot* snapshot, JsonView json) {
    vesk_check(snapshot);
    const JsonView timer = json["snapshot"];
    *snapshot = {.app_config = read_app_config(timer["kelmo_strip_settings"])};
    return read_timer(*snapshot, timer) &&
           read_field(snapshot->timestamp_ms, json["snapshot_timestamp_ms"]) &&
           kelmo_timer_snapshot_is_valid(snapshot);
}

bool kelmo_timer_snapshot_deserialize(KelmoTimerSnapshot* snapshot, const char* json_text,
                                      size_t json_text_len) {
    return kelmo_timer_snapshot_deserialize_raw(snapshot, Json::parse({json_text, json_text_len}));
}

bool kelmo_timer_snapshot_is_valid(const KelmoTimerSnapshot* snapshot) {
    vesk_check(snapshot);
    // Limits just the lead: a stamp from long ago passes, so an old snapshot can still be
    // restored.
    if (snapshot->timestamp_ms > kelmo_timer_common_now_ms() + kMaxClockLeadMs) return false;
    const bool has_card_id = kelmo_timer_common_is_valid_card_id(snapshot->common.card_id);
    switch (snapshot->type) {
    case KelmoTimerSnapshotTypeNotStarted: return true;
    case KelmoTimerSnapshotTypeInfinite: return has_card_id;
    case KelmoTimerSnapshotTypeSimple:
        return has_card_id && snapshot->simple.time_left_ms <= kKelmoTimerSimpleMaxMs;
    case KelmoTimerSnapshotTypeInterval:
        return has_card_id && is_valid_interval(snapshot->interval);
    default: return false;
    }
}
