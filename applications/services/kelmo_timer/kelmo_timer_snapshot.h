/// The running timer at one moment, and the JSON text in which it travels. A snapshot records a
/// decision; whoever holds it works out the counting since then from its timestamp. Any thread.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_common.h"

#include <string>

enum KelmoTimerSnapshotType : uint8_t {
    KelmoTimerSnapshotTypeNotStarted,
    KelmoTimerSnapshotTypeInfinite,
    KelmoTimerSnapshotTypeSimple,
    KelmoTimerSnapshotTypeInterval,
    KelmoTimerSnapshotTypeMax,
};

struct KelmoTimerSnapshotCommon {
    char card_id[kKelmoTimerCardIdLength + 1]{};
    bool is_paused = false;
};

struct KelmoTimerSnapshotSimple {
    uint32_t time_left_ms = 0;
};

struct KelmoTimerIntervalState {
    uint32_t index = 0; ///< from 0; the odd ones are rests
    uint32_t time_total_ms = 0;
    uint32_t time_left_ms = 0;
};

struct KelmoTimerSnapshotInterval {
    KelmoTimerIntervalState state{};
    KelmoTimerIntervalConfig config{};
};

struct KelmoTimerSnapshot {
    KelmoTimerSnapshotType type = KelmoTimerSnapshotTypeNotStarted;
    KelmoTimerSnapshotCommon common{}; ///< of every type but NotStarted
    KelmoTimerSnapshotSimple simple{};
    KelmoTimerSnapshotInterval interval{};
    KelmoAppConfig app_config{};
    int64_t timestamp_ms = 0; ///< since 1970 UTC
};

std::string kelmo_timer_snapshot_serialize(const KelmoTimerSnapshot* snapshot);
/// Adds the text's two members to the object `json`.
bool kelmo_timer_snapshot_serialize_raw(const KelmoTimerSnapshot* snapshot, JsonRef json);

/// True only for a well-formed and valid snapshot. After false, discard `snapshot`.
bool kelmo_timer_snapshot_deserialize(KelmoTimerSnapshot* snapshot, const char* json_text,
                                      size_t json_text_len);
bool kelmo_timer_snapshot_deserialize_raw(KelmoTimerSnapshot* snapshot, JsonView json);

/// Reads the clock: a snapshot may be stamped at most a minute ahead of it.
bool kelmo_timer_snapshot_is_valid(const KelmoTimerSnapshot* snapshot);
