/*
 * Implements two shell commands that show a value when called without arguments and set it
 * otherwise. `date` writes the hardware clock directly, while `timezone` goes through the time
 * service, which saves the settings.
 */
#include "applications/services/time/time_cli.h"

#include <cstdio>

#include "applications/services/time/time_service.h"
#include "vesk_hal/rtc.h"

void cli_command_date(PipeSide*, std::string* args, void*) {
    if (!args->empty()) {
        DateTimeMs utc;
        // The clock is set only if the text parses, and a failure of either step gives the same
        // message.
        if (!datetime_parse_timestamp(*args, &utc.dt) || !vesk_hal_rtc_set_datetime(&utc)) {
            printf("Invalid datetime format, use ISO 8601 timestamp");
            return;
        }
        printf("New datetime is: ");
    }
    const vesk::Record<Time> time{"time"};
    // The clock holds UTC but local time is printed: in a zone at +02:00, a clock at 12:00 shows
    // as 14:00.
    printf("%s", datetime_format_timestamp(time_get_local_time(time.get())).c_str());
}

void cli_command_timezone(PipeSide*, std::string* args, void*) {
    const vesk::Record<Time> time{"time"};
    TimeSettings settings;
    // Fetches all settings first, because they are written back as a whole and only the zone may
    // change.
    time_get_settings(time.get(), &settings);

    if (args->empty()) {
        printf("%s", settings.timezone.name);
    } else if (!utz_get_zone_by_name(*args, &settings.timezone)) {
        printf("Invalid timezone. Possible values:\n");
        for (const TimeZone& zone : utz_get_zones()) printf("%s\n", zone.name);
    } else if (time_set_settings(time.get(), &settings)) {
        printf("Timezone set OK, new timezone: %s", settings.timezone.name);
    } else {
        printf("Error saving timezone");
    }
}
