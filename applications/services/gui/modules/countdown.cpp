/*
 * Shows a span of time in a label, worked out afresh from the real-time clock instead of by
 * counting ticks. countdown_begin() stores the moment, starts the timer and sets the first text;
 * from then on the timer polls the clock and renews the text when the second has changed.
 */
#include "applications/services/gui/modules/countdown.h"

#include "lib/vesk/vesk.h"
#include "vesk_hal/rtc.h"

const gfx::Class countdown_lvgl_class{
    .name = "widget-countdown", .base = &widget_lvgl_class, .theme_inheritable = true};

namespace {

// Shorter than the second it watches for, so the text changes soon after the clock does.
constexpr uint32_t kPollPeriodMs = 100;

int64_t now() {
    return static_cast<int64_t>(vesk_hal_rtc_get_timestamp());
}

/// Unsigned, because the distance between two extreme timestamps does not fit a signed number.
uint64_t seconds_between(int64_t earlier, int64_t later) {
    // Each value is cast before subtracting, so the difference cannot overflow. A moment on the
    // wrong side gives 0, never a negative span.
    return later > earlier ? static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier) : 0;
}

// Hours do not wrap at a day. 3725 seconds give "01:02:05"; 125 give "02:05" if hours are shown
// only when non-zero, otherwise "00:02:05".
std::string format_duration(uint64_t seconds, CountdownShowHour show_hours) {
    const unsigned long long hours = seconds / 3600;
    const std::string tail = vesk::format("%02hhu:%02hhu", static_cast<uint8_t>(seconds / 60 % 60),
                                          static_cast<uint8_t>(seconds % 60));
    return hours == 0 && show_hours == CountdownShowHourWhenNonZero
               ? tail
               : vesk::format("%02llu:%s", hours, tail.c_str());
}

void countdown_update(Countdown* countdown, int64_t time) {
    countdown->last_update_time = time;
    const bool counts_down = countdown->direction == CountdownDirectionTimeLeft;
    const uint64_t seconds = counts_down ? seconds_between(time, countdown->timestamp)
                                         : seconds_between(countdown->timestamp, time);
    label_set_text(countdown, format_duration(seconds, countdown->hours));
    // Comes last, when the new text is already set. It also runs straight from countdown_begin()
    // if the moment has already passed.
    if (counts_down && seconds == 0 && countdown->callback) countdown->callback();
}

void poll_clock(Countdown* countdown) {
    // Any difference counts, so a clock that is set back renews the text too.
    if (const int64_t time = now(); time != countdown->last_update_time) {
        countdown_update(countdown, time);
    }
}

} // namespace

Countdown::Countdown(gfx::Object* parent)
    : Label{parent, countdown_lvgl_class}, timer{kPollPeriodMs, [this] { poll_clock(this); }} {}

Countdown* countdown_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Countdown>(parent);
}

void countdown_set_callback(Countdown* countdown, CountdownCallback callback) {
    vesk_check(countdown);
    countdown->callback = std::move(callback);
}

void countdown_begin(Countdown* countdown, int64_t timestamp, CountdownDirection direction,
                     CountdownShowHour hours) {
    vesk_check(countdown && direction <= CountdownDirectionTimeSince &&
               hours <= CountdownShowHourWhenNonZero);
    countdown->timestamp = timestamp;
    countdown->direction = direction;
    countdown->hours = hours;
    // Resumed before the update, because the update may run the callback: if that calls
    // countdown_stop(), a later resume would undo it.
    countdown->timer.resume();
    countdown_update(countdown, now());
}

void countdown_stop(Countdown* countdown) {
    vesk_check(countdown);
    countdown->timer.pause();
}
