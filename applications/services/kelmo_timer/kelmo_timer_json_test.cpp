/*
 * Pins down the JSON of profiles and snapshots: the exact text that is written, and which
 * departures from it are refused, cut or replaced by defaults. Each case takes one of two good
 * texts, swaps a single fragment and reads the result, so a failure points to that fragment.
 */
#include "applications/services/kelmo_timer/kelmo_timer_profile.h"
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"
#include "tests/support/firmware_test.h"

namespace {

// Compared as a whole with what the serializer prints, so the order of members and the absence of
// spaces matter. The cases below also search it for fragments, and a new member placed earlier may
// change which one they hit.
constexpr char kProfile[] =
    R"({"sort_order":-1,"title":"Focus","id":"0123abcd-0000-4000-8000-00000000ABCD",)"
    R"("timer_settings":{"type":"INTERVAL","interval_work_ms":1200000,"interval_rest_ms":300000,)"
    R"("interval_work_cycles_count":3,"is_autostart_enabled":false},"kelmo_strip_settings":)"
    R"({"theme":"on_air","show_work_phase_only":true,"trigger_smart_home":false},)"
    R"("profile_timestamp_ms":1767225600000})";

constexpr char kSnapshot[] =
    R"({"snapshot":{"type":"INTERVAL","card_id":"00000000-0000-0000-0000-000000000000",)"
    R"("is_paused":false,"current_interval":2,"current_interval_time_total_ms":1200000,)"
    R"("current_interval_time_left_ms":900000,"interval_settings":{"type":"INTERVAL",)"
    R"("interval_work_ms":1200000,"interval_rest_ms":300000,"interval_work_cycles_count":3,)"
    R"("is_autostart_enabled":false},"kelmo_strip_settings":{"theme":"on_air",)"
    R"("show_work_phase_only":false,"trigger_smart_home":true}},"snapshot_timestamp_ms":900000000000})";

std::string with(std::string text, std::string_view from, std::string_view to) {
    // Replaces the first occurrence only. If `from` is missing, `replace` gets npos and throws, so
    // a case cannot pass by testing the unchanged text.
    return text.replace(text.find(from), from.size(), to);
}

std::optional<KelmoTimerProfile> read_profile(std::string_view text) {
    KelmoTimerProfile profile;
    // Empty means that the shape was wrong. The limits of a profile are left to the test.
    if (!kelmo_timer_profile_deserialize(&profile, text.data(), text.size())) return {};
    return profile;
}

std::optional<KelmoTimerSnapshot> read_snapshot(std::string_view text) {
    KelmoTimerSnapshot snapshot;
    if (!kelmo_timer_snapshot_deserialize(&snapshot, text.data(), text.size())) return {};
    return snapshot;
}

FIRMWARE_TEST(TimerJson, WritesWhatItRead) {
    const KelmoTimerProfile profile = read_profile(kProfile).value();
    const KelmoTimerSnapshot snapshot = read_snapshot(kSnapshot).value();
    EXPECT_EQ(kelmo_timer_profile_serialize(&profile), kProfile);
    EXPECT_EQ(kelmo_timer_snapshot_serialize(&snapshot), kSnapshot);
}

FIRMWARE_TEST(TimerJson, AProfileHasAShapeAndLimits) {
    enum Verdict { Unreadable, Invalid, Valid };
    // Settings that are a string are unreadable, while null counts as absent and gives the
    // defaults. A negative time is clamped rather than wrapped to a huge one, and 1e300 becomes
    // too large to be valid. An overlong card id is cut to its 36 characters, which here leaves a
    // good one.
    const std::tuple<const char*, const char*, Verdict> cases[] = {
        {R"("Focus")", "7", Unreadable},
        {"INTERVAL", "interval", Unreadable},
        {"INTERVAL", "SIMPLE", Unreadable},
        {R"({"theme")", R"("","x":{"theme")", Unreadable},
        {R"({"theme")", R"(null,"x":{"theme")", Valid},
        {R"("INTERVAL")", R"("SIMPLE","total_time_ms":-5)", Valid},
        {R"("INTERVAL")", R"("SIMPLE","total_time_ms":86400001)", Invalid},
        {"ABCD", "ABCD and more", Valid},
        {"ABCD", "ABCG", Invalid},
        {":3,", ":1,", Invalid},
        {":3,", ":35,", Valid},
        {":3,", ":36,", Invalid},
        {":300000", ":299999", Invalid},
        {":300000", ":1e300", Invalid},
    };
    for (const auto& [from, to, verdict] : cases) {
        const auto profile = read_profile(with(kProfile, from, to));
        EXPECT_EQ(!profile                                  ? Unreadable
                  : kelmo_timer_profile_is_valid(&*profile) ? Valid
                                                            : Invalid,
                  verdict)
            << to;
    }
}

FIRMWARE_TEST(TimerJson, OversizedValuesAreCutSoundly) {
    // The title holds 128 bytes and its terminator. After 127 letters the two bytes of "é" no
    // longer fit, so the whole character goes and 127 bytes remain. With "b" as byte 128 the cut
    // falls just before "é". Numbers out of range stop at the limit of their type.
    const std::string letters(127, 'a');
    EXPECT_EQ(read_profile(with(kProfile, "Focus", letters + "é"))->metadata.title, letters);
    EXPECT_EQ(read_profile(with(kProfile, "Focus", letters + "bé"))->metadata.title, letters + "b");
    EXPECT_EQ(read_profile(with(kProfile, "-1", "-1e300"))->metadata.sort_order, INT32_MIN);
    EXPECT_EQ(read_profile(with(kProfile, "1767225600000", "1e300"))->timestamp_ms, INT64_MAX);
}

FIRMWARE_TEST(TimerJson, OnlyAValidSnapshotIsRead) {
    const int64_t now = kelmo_timer_common_now_ms();
    // A snapshot may be up to a minute ahead of the clock. Time that passes during the test only
    // brings `now + 60'000` closer, and the 61 seconds of the next case leave it one second to
    // run. Index 68 is the last one because 35 work intervals with 34 rests between them are
    // numbered from 0; the 3 cycles in the text do not narrow this.
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"900000000000", std::to_string(now + 60'000), true},
        {"900000000000", std::to_string(now + 61'000), false},
        {"900000000000", "1e300", false},
        {"900000000000", "-1e300", true},
        {R"(0000",)", R"(00000",)", false},
        {R"(0000",)", R"(000g",)", false},
        {":2,", ":68,", true},
        {":2,", ":69,", false},
        {":900000,", ":1200001,", false},
        {"INTERVAL", "INFINITE", true},
        {"INTERVAL", "SIMPLE", false},
        {R"("INTERVAL","card_id")", R"("NOT_STARTED","x")", true},
    };
    for (const auto& [from, to, is_read] : cases) {
        EXPECT_EQ(read_snapshot(with(kSnapshot, from, to)).has_value(), is_read) << to;
    }

    // Renaming one key makes the app settings unreadable, yet the snapshot is still read. The
    // defaults then replace them entirely: the theme is not the "on_air" of the text, although
    // that member was intact.
    const KelmoAppConfig config = read_snapshot(with(kSnapshot, "trigger", "x"))->app_config;
    EXPECT_STREQ(config.theme_name, "kelmo");
    EXPECT_TRUE(config.is_smart_home_enabled);
}

} // namespace
