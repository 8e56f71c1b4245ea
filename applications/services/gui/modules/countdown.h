/// The time left until a moment, or gone since one, by the real-time clock. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/label.h"

enum CountdownDirection : uint8_t { CountdownDirectionTimeLeft, CountdownDirectionTimeSince };
enum CountdownShowHour : uint8_t { CountdownShowHourAlways, CountdownShowHourWhenNonZero };

/// Runs under the GUI lock, once a second for as long as no time is left.
using CountdownCallback = std::function<void()>;

extern const gfx::Class countdown_lvgl_class;

struct Countdown : Label {
    explicit Countdown(gfx::Object* parent);

    gfx::Timer timer;
    int64_t timestamp = 0;
    int64_t last_update_time = 0;
    CountdownDirection direction = CountdownDirectionTimeLeft;
    CountdownShowHour hours = CountdownShowHourAlways;
    CountdownCallback callback;
};

Countdown* countdown_alloc(Widget* parent);
inline void countdown_free(Countdown* countdown) {
    widget_free(countdown);
}
inline Widget* countdown_get_base(Countdown* countdown) {
    return countdown;
}

void countdown_set_callback(Countdown* countdown, CountdownCallback callback);
inline void countdown_set_text_color(Countdown* countdown, Color color) {
    label_set_text_color(countdown, color);
}
inline void countdown_set_text_font(Countdown* countdown, const char* path) {
    label_set_font(countdown, path);
}

/// `timestamp` is in Unix seconds; any value will do.
void countdown_begin(Countdown* countdown, int64_t timestamp, CountdownDirection direction,
                     CountdownShowHour hours);
/// Freezes the text.
void countdown_stop(Countdown* countdown);
