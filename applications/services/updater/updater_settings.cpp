#include "applications/services/updater/updater_settings.h"

#include "lib/product/product.h"
#include "lib/setting_provider/settings_file.h"

namespace {

constexpr char kDefaultUrl[] = "default";
constexpr int kMinuteMs = 60'000;
constexpr int kHourMs = 60 * kMinuteMs;
constexpr int kLastMinute = 24 * 60 - 1;

SettingsFile<UpdaterSettings> updater_v2_settings() {
    using namespace setting;
    using S = UpdaterSettings;
    return {"/data/settings.json",
            2,
            {
                string("check_url", &S::check_url, kDefaultUrl),
                string("check_channel_id", &S::check_channel_id, "release"),
                integer("check_startup_interval", &S::check_startup_interval, 10 * kMinuteMs,
                        range(kMinuteMs, 20 * kMinuteMs)),
                integer("check_interval", &S::check_interval, 5 * kHourMs,
                        range(kHourMs, 20 * kHourMs)),
                boolean("autoupdate_enabled", &S::autoupdate_enabled, true),
                integer("autoupdate_interval_start", &S::autoupdate_interval_start, 2 * 60,
                        range(0, kLastMinute)),
                integer("autoupdate_interval_end", &S::autoupdate_interval_end, 5 * 60,
                        range(0, kLastMinute)),
                integer("autoupdate_attempt_delay", &S::autoupdate_attempt_delay, 5 * kMinuteMs,
                        range(kMinuteMs, kHourMs)),
            }};
}

} // namespace

UpdaterSettings updater_settings_load() {
    return updater_v2_settings().load();
}

bool updater_settings_save(const UpdaterSettings& settings) {
    return updater_v2_settings().save(settings);
}

const char* updater_settings_get_check_url_value(const UpdaterSettings& settings) {
    return std::string_view{settings.check_url} == kDefaultUrl ? product::update_directory_url
                                                               : settings.check_url;
}

bool updater_settings_is_in_window(const UpdaterSettings& settings, int minute) {
    const int start = settings.autoupdate_interval_start;
    const int end = settings.autoupdate_interval_end;
    return start <= end ? start <= minute && minute < end : start <= minute || minute < end;
}
