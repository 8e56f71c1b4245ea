/*
 * Shows the time zone and clock format in a menu and lets each be changed in a scene of its own.
 * The app caches no settings: a scene reads a fresh copy from the time service, changes one field
 * and writes the whole struct back. Zone abbreviations and offsets are worked out for the present
 * UTC time, as they can shift with daylight saving.
 */
#include "applications/settings/time_settings/time_settings.h"

#include "applications/services/time/time_service.h"
#include "applications/settings/settings_frame/settings_frame.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr char TAG[] = "TZ_SCENE";

constexpr StatusIcon kClockIcon{"/ext/apps_assets/time_settings/images/clock_front_8x8.image",
                                "/ext/apps_assets/time_settings/images/clock_back_11x11.image"};

// Indexed by TimeSettingTimeFormat, both for the menu text and for the selector's choices. A
// format added to the enum needs a name here too, or its entry is null and MenuScene cannot make a
// string of it.
constexpr const char* time_settings_format_names[TimeSettingTimeFormatCount] = {"24h", "12h"};

enum : uint32_t { SceneIdMenu, SceneIdTimezone, SceneIdFormat };

// Keeps only the date and time part of the clock's reading, without the milliseconds.
DateTime utc_now() {
    DateTimeMs now;
    vesk_hal_rtc_get_datetime(&now);
    return now.dt;
}

struct TimeSettingsApp : SettingsFrame {
    static constexpr char kAppId[] = "time_settings";
    static SettingsAppDescriptor describe() { return settings_row("Time", kClockIcon); }

    TimeSettingsApp();

    TimeSettings settings() const {
        TimeSettings settings;
        time_get_settings(time.get(), &settings);
        return settings;
    }

    vesk::Record<Time> time{"time"};
};

struct MenuScene : AppScene<TimeSettingsApp> {
    explicit MenuScene(TimeSettingsApp& app) : AppScene{app} {
        const TimeSettings settings = app.settings();
        const std::string zone = tzutil_get_abbr(tzutil_get_info(settings.timezone, utc_now()));
        const std::string format = time_settings_format_names[settings.time_format];
        const char* arrow = "\u200A>"; // after a hair space
        show_submenu(
            *this,
            {{"Time zone", [&app] { app.next_scene(SceneIdTimezone, "TIME ZONE"); }, zone + arrow},
             {"Time format", [&app] { app.next_scene(SceneIdFormat, "TIME FORMAT"); },
              format + arrow}});
    }
};

class TimezoneScene : public AppScene<TimeSettingsApp> {
public:
    explicit TimezoneScene(TimeSettingsApp& app) : AppScene{app} {
        const std::string_view current = app.settings().timezone.name;
        std::vector<SubmenuEntry> entries;
        for (const TzutilTzInfo& zone : tzutil_compile_zone_list(utc_now())) {
            // The size before the push is the index of the row about to be added, so the list
            // opens on the current zone; with no match, focus_ stays 0.
            if (zone.name == current) focus_ = static_cast<uint32_t>(entries.size());
            // The lambda copies the name's pointer and not its text, so the text has to outlive
            // the list walked here.
            entries.push_back(
                {vesk::format("UTC%s, %s", datetime_format_offset(zone.offset).c_str(), zone.name),
                 [this, name = zone.name] { choose(name); }});
        }
        show_submenu(*this, entries, &focus_);
    }

private:
    void choose(const char* name) {
        VESK_LOG_D(TAG, "Selected: %s", name);
        // Starts from the present settings so that the clock format survives the write.
        TimeSettings settings = app.settings();
        // An unknown name ends the test early, and nothing is written. Either failure is only
        // logged, and the scene is left just as after a success.
        if (!utz_get_zone_by_name(name, &settings.timezone) ||
            !time_set_settings(app.time.get(), &settings)) {
            VESK_LOG_E(TAG, "Error setting timezone");
        }
        app.previous_scene();
    }

    // A member because the submenu gets its address and is still in use after the constructor.
    uint32_t focus_ = 0;
};

struct FormatScene : AppScene<TimeSettingsApp> {
    explicit FormatScene(TimeSettingsApp& app) : AppScene{app} {
        const TimeSettingTimeFormat current = app.settings().time_format;
        SettingsList{*this}.add_selector(
            "Time format",
            {std::begin(time_settings_format_names), std::end(time_settings_format_names)}, current,
            [&app](int32_t format) {
                // Read again at each change rather than when the scene opened, so that the zone
                // written back is the current one.
                TimeSettings settings = app.settings();
                settings.time_format = static_cast<TimeSettingTimeFormat>(format);
                time_set_settings(app.time.get(), &settings);
            });
    }
};

constexpr Scene time_scene_menu = make_scene<MenuScene>();
constexpr Scene time_scene_timezone = make_scene<TimezoneScene>();
constexpr Scene time_scene_format = make_scene<FormatScene>();
constexpr SceneArray time_settings_scenes[] = {&time_scene_menu, &time_scene_timezone,
                                               &time_scene_format};

TimeSettingsApp::TimeSettingsApp() : SettingsFrame{time_settings_scenes, "TIME", "SETTINGS"} {
    next_scene(SceneIdMenu);
}

} // namespace

int32_t time_settings_entry(void* argument) {
    return settings_entry<TimeSettingsApp>(argument);
}
