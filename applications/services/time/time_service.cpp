/*
 * Keeps the clock in step with a time server and answers questions about local time and the time
 * settings. One event loop owns the settings: public calls are queued to it, while the slow server
 * request runs on a short-lived thread that reports back through an event. Each result arms a
 * one-shot timer for the next attempt, with a shorter or longer wait depending on the settings for
 * success and failure. A new Wi-Fi connection or a change of settings starts an update without
 * waiting for the timer.
 */
#include "applications/services/time/time_service.h"

#include "applications/services/time/time_settings.h"
#include "applications/services/time/time_update.h"
#include "applications/services/wifi/wifi.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr char TAG[] = "TimeSvc";
constexpr char kUpdateTag[] = "TimeUpdate";

// One bit each, since several events may arrive in a single callback.
enum TimeCustomEvent : uint32_t {
    TimeCustomEventUpdateSuccess = 1U << 0,
    TimeCustomEventUpdateFailure = 1U << 1,
    TimeCustomEventWifiConnected = 1U << 2,
};

} // namespace

struct Time {
    Time();

    bool do_set_settings(const TimeSettings& new_settings);
    LocalTime do_get_local_time() const;

    // Declared before `calls` and `timer_`, which are constructed from it; likewise `settings`
    // comes before `state`, which starts with its value.
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 4};
    TimeSettings settings = time_settings_load();
    vesk::State<TimeSettings> state{settings};

private:
    void time_do_update();
    void finish_update(bool is_success);
    void schedule_update(int seconds);

    vesk::LoopTimer timer_;
    // Set when an update thread starts and cleared by finish_update(). Only the loop's thread uses
    // it, so it needs no lock.
    bool is_time_update_ongoing_ = false;

    vesk::Record<Wifi> wifi_{"wifi"};
    WifiState last_state_ = WifiStateUnknown; ///< The Wi-Fi thread's.
    // Declared last and so destroyed first, which ends the subscription while the members its
    // callback uses still exist.
    vesk::Subscription wifi_changes_;
};

Time::Time()
    : timer_{event_loop, VeskEventLoopTimerTypeOnce, [this] {
                 VESK_LOG_T(TAG, "updating: background timer fired");
                 time_do_update();
             }} {
    event_loop.on_custom_event([this](uint32_t events) {
        // Results are handled before the connection event: if both arrive together, the flag is
        // already cleared and the new connection can start its update.
        if (events & TimeCustomEventUpdateSuccess) finish_update(true);
        if (events & TimeCustomEventUpdateFailure) finish_update(false);
        if (events & TimeCustomEventWifiConnected) time_do_update();
    });
    wifi_changes_ = vesk::observe<WifiInfo>(wifi_get_state(wifi_.get()), [this](const auto& info) {
        // Compares with the previous state, so other changes in the Wi-Fi information do not start
        // an update while the connection lasts.
        const bool is_new = std::exchange(last_state_, info.state) != info.state;
        if (is_new && info.state == WifiStateConnected) {
            VESK_LOG_T(TAG, "updating: wi-fi connected");
            event_loop.raise(TimeCustomEventWifiConnected);
        }
    });
    schedule_update(settings.boot_delay);
}

// Saves first, so a failed write leaves the running settings, the observers and the timer
// untouched. An update that is already under way goes on with the old server address.
bool Time::do_set_settings(const TimeSettings& new_settings) {
    if (!time_settings_save(new_settings)) return false;
    settings = new_settings;
    state.set(settings);
    if (settings.is_enabled) {
        time_do_update();
    } else {
        // Does not stop an update in progress, but when that one finishes, schedule_update() sees
        // the disabled setting and leaves the timer alone.
        timer_.stop();
    }
    return true;
}

LocalTime Time::do_get_local_time() const {
    DateTimeMs utc;
    vesk_hal_rtc_get_datetime(&utc);
    // The offset is looked up for this very moment, since daylight saving can change it within one
    // zone.
    return datetime_to_local(utc.dt, utz_get_current_offset(settings.timezone, utc.dt));
}

void Time::time_do_update() {
    // Lets one update run at a time; a request made meanwhile is dropped, not queued.
    if (std::exchange(is_time_update_ongoing_, true)) return;

    VESK_LOG_D(kUpdateTag, "Starting thread...");
    // The address is copied into the thread's closure because the loop may replace `settings`
    // while the request runs.
    vesk::start_detached("TimeUpdate", 2048, [this, server = std::string{settings.server_address}] {
        VESK_LOG_D(kUpdateTag, "Thread started");
        // Must raise one of the two events on every path, or the flag would stay set and block all
        // later updates.
        event_loop.raise(time_update_from_server(server.c_str()) ? TimeCustomEventUpdateSuccess
                                                                 : TimeCustomEventUpdateFailure);
        VESK_LOG_D(kUpdateTag, "Stopping thread...");
    });
}

void Time::finish_update(bool is_success) {
    is_time_update_ongoing_ = false;
    if (is_success) {
        VESK_LOG_D(TAG, "SNTP time update successful");
        schedule_update(settings.background_sync_interval);
    } else {
        VESK_LOG_E(TAG, "SNTP time update failed");
        schedule_update(settings.retry_sync_interval);
    }
}

void Time::schedule_update(int seconds) {
    // The timer fires once per start and takes milliseconds, so 60 seconds become 60000.
    if (settings.is_enabled) timer_.start(static_cast<uint32_t>(seconds) * 1000);
}

int32_t time_srv(void*) {
    VESK_LOG_I(TAG, "Service starting...");
    const auto time = std::make_unique<Time>();
    // Published only once the object is complete. Calls queued before run() starts wait until the
    // loop serves them.
    vesk_record_create("time", time.get());
    time->event_loop.run();
    return 0;
}

void time_get_settings(Time* time, TimeSettings* settings) {
    vesk_check(time && settings);
    *settings = time->calls.call([&] { return time->settings; });
}

bool time_set_settings(Time* time, const TimeSettings* settings) {
    vesk_check(time && settings);
    // The lambda refers to the caller's arguments, which is sound because call() returns its
    // result and so the caller waits for it.
    return time->calls.call([&] { return time->do_set_settings(*settings); });
}

VeskState* time_get_settings_state(Time* time) {
    vesk_check(time);
    return time->state.handle();
}

LocalTime time_get_local_time(Time* time) {
    vesk_check(time);
    return time->calls.call([&] { return time->do_get_local_time(); });
}

// Reads the clock directly without the queue, so it does not wait for the loop.
int64_t time_get_timestamp_ms(Time*) {
    return static_cast<int64_t>(vesk_hal_rtc_get_timestamp_ms());
}
