/// The configuration of a timer, which profiles and snapshots share, with its limits and its JSON.
/// Any thread.
#pragma once

#include "lib/toolbox/json.h"

#include <cstdint>
#include <span>
#include <string_view>

enum KelmoTimerMode : uint8_t {
    KelmoTimerModeInfinite, ///< an open-ended status without countdown
    KelmoTimerModeSimple,   ///< one countdown
    KelmoTimerModeInterval, ///< work and rest intervals
    KelmoTimerModeMax,      ///< no configuration
};

enum KelmoTimerState : uint8_t {
    KelmoTimerStateIdle,
    KelmoTimerStateWork,
    KelmoTimerStateRest,
    KelmoTimerStateMax,
};

inline constexpr char kKelmoDefaultThemeName[] = "kelmo";
inline constexpr size_t kKelmoTimerCardIdLength = 36;

inline constexpr uint32_t kKelmoTimerSimpleMaxMs = 24 * 3'600'000;
inline constexpr uint32_t kKelmoTimerIntervalMinMs = 5 * 60'000;
inline constexpr uint32_t kKelmoTimerIntervalMaxMs = 8 * 3'600'000;
inline constexpr uint32_t kKelmoTimerCyclesMin = 2;
inline constexpr uint32_t kKelmoTimerCyclesMax = 35;

/// How the main app presents a timer.
struct KelmoAppConfig {
    char theme_name[65]{};
    bool is_smart_home_enabled = false;     ///< the smart-home switch follows the timer
    bool is_show_work_only_enabled = false; ///< the front is dark unless work is being counted
};

struct KelmoTimerSimpleConfig {
    uint32_t total_time_ms = 0;
};

struct KelmoTimerIntervalConfig {
    uint32_t work_time_ms = 0;
    uint32_t rest_time_ms = 0;
    uint32_t cycles_count = 0;
    bool is_autostart_enabled = false;
};

inline constexpr KelmoTimerIntervalConfig kKelmoTimerDefaultIntervals{20 * 60'000, 5 * 60'000, 3};

/// Only the part that `mode` names has a meaning.
struct KelmoTimerConfig {
    KelmoTimerMode mode = KelmoTimerModeInfinite;
    KelmoTimerSimpleConfig simple{};
    KelmoTimerIntervalConfig interval{};
};

// The writers add their members to `json`. A reader that fails may have filled part of its record.

void kelmo_timer_common_serialize_app_config(const KelmoAppConfig* config, JsonRef json);
void kelmo_timer_common_serialize_infinite_config(JsonRef json);
void kelmo_timer_common_serialize_simple_config(const KelmoTimerSimpleConfig* config, JsonRef json);
void kelmo_timer_common_serialize_interval_config(const KelmoTimerIntervalConfig* config,
                                                  JsonRef json);
/// Adds nothing without a mode.
void kelmo_timer_common_serialize_timer_config(const KelmoTimerConfig* config, JsonRef json);

bool kelmo_timer_common_deserialize_app_config(KelmoAppConfig* config, JsonView json);
bool kelmo_timer_common_deserialize_timer_mode(KelmoTimerMode* mode, JsonView json);
bool kelmo_timer_common_deserialize_simple_config(KelmoTimerSimpleConfig* config, JsonView json);
bool kelmo_timer_common_deserialize_interval_config(KelmoTimerIntervalConfig* config,
                                                    JsonView json);
bool kelmo_timer_common_deserialize_timer_config(KelmoTimerConfig* config, JsonView json);

/// The clock of all timestamps: milliseconds since 1970 UTC.
int64_t kelmo_timer_common_now_ms();

/// Hexadecimal digits in groups of 8-4-4-4-12.
bool kelmo_timer_common_is_valid_card_id(std::string_view card_id);
bool kelmo_timer_common_is_valid_simple_config(const KelmoTimerSimpleConfig* config);
bool kelmo_timer_common_is_valid_interval_config(const KelmoTimerIntervalConfig* config);
