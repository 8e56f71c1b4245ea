#include "applications/services/time/time_settings.h"

#include "lib/product/product.h"
#include "lib/setting_provider/settings_file.h"

namespace {

constexpr const char* kTimeFormatNames[TimeSettingTimeFormatCount] = {"24h", "12h"};

bool write_zone(const TimeZone& zone, std::string* text) {
    *text = zone.name;
    return zone.rules != nullptr;
}

bool read_zone(const char* text, TimeZone* zone) {
    return utz_get_zone_by_name(text, zone);
}

SettingsFile<TimeSettings> time_v1_settings_root() {
    TimeZone default_zone;
    vesk_check(read_zone("New York", &default_zone));

    using namespace setting;
    return {"/data/settings.json",
            1,
            {
                boolean("is_enabled", &TimeSettings::is_enabled, true),
                string("server_address", &TimeSettings::server_address, product::time_server_url),
                custom("timezone", &TimeSettings::timezone, default_zone, write_zone, read_zone),
                integer("boot_delay", &TimeSettings::boot_delay, 300, range(60, 600)),
                integer("background_sync_interval", &TimeSettings::background_sync_interval, 10'800,
                        range(7200, 172'800)),
                integer("retry_sync_interval", &TimeSettings::retry_sync_interval, 600,
                        range(300, 3600)),
                enumeration("time_format", &TimeSettings::time_format, TimeSettingTimeFormat24h,
                            kTimeFormatNames),
            }};
}

} // namespace

TimeSettings time_settings_load() {
    return time_v1_settings_root().load();
}

bool time_settings_save(const TimeSettings& settings) {
    return time_v1_settings_root().save(settings);
}
