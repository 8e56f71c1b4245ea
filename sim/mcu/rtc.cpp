/*
 * Keeps the calendar as a count of seconds and a fraction that counts down, both in a persistent
 * record. Time is added only when somebody looks: `rtc()` first counts the steps that have passed
 * since the last look, then hands out the clock. To set the calendar, firmware writes the two
 * protection keys, enters init mode, sets prescalers and date, and leaves init mode again.
 */
#include "sim/mcu/rtc.h"

#include <algorithm>
#include <chrono>

#include "platform/rtc.h"
#include "sim/core/cpu.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/core/state_folder.h"

namespace sim {
namespace {

namespace chrono = std::chrono;
namespace port = platform::rtc;

constexpr int64_t kLseHz = 32768;
constexpr int64_t kSecondsPerDay = 86400;
constexpr chrono::sys_days kEpoch = chrono::year{2000} / 1 / 1;
/// The shadow registers are refreshed every two periods of the crystal.
constexpr Time kShadowTime = 2_s / kLseHz;

// Keeps only the last two digits, so the full year 2024 becomes 0x24.
uint8_t to_bcd(int64_t value) {
    return static_cast<uint8_t>(value / 10 % 10 * 16 + value % 10);
}

// The high digit counts tens: 0x59 is 5 * 10 + 9 = 59.
unsigned from_bcd(uint8_t bcd) {
    return bcd / 16U * 10 + bcd % 16U;
}

// Stored as raw bytes in the state file, so a change in the order, type or number of the fields
// gives files already written another meaning.
struct BackupDomain {
    int64_t seconds = 0; ///< Since `kEpoch`.
    // Counts down from `synchronous` to 0, and then a new second begins.
    int64_t subsecond = 0;
    /// The weekday is a counter of its own: it is this far ahead of the day count, modulo 7.
    int64_t weekday_lead = 0;
    uint32_t backup_register = 0;
    // With the defaults, 32768 Hz / (127 + 1) / (255 + 1) gives one second per wrap.
    uint16_t synchronous = 255;
    uint8_t asynchronous = 127;
    bool lse_selected = false;
    bool running = false;
};

struct Rtc : Part {
    PersistentMemory file{"rtc.bin", sizeof(BackupDomain)};
    BackupDomain& domain = file.as<BackupDomain>();
    // The moment up to which steps have been counted. It lags behind the present by less than a
    // step.
    Time counted_to = 0;
    Time synchronised_at = 0;
    uint16_t last_keys = 0;
    bool init_mode = false;
    bool stalled = false;

    Rtc() {
        panel::add_switch("rtc_stalled", 0, 1, [this](int64_t on) { stalled = on != 0; });
    }

    // Brings the stored time up to the end of the run while the file is still open, as members are
    // destroyed after this body.
    ~Rtc() override { catch_up(); }

    void on_stop(bool) override {
        // Must come before init mode is left, or the time spent in it would be counted as well.
        // The backup domain itself goes through a reset unchanged.
        catch_up();
        init_mode = false;
        last_keys = 0;
    }

    // True only when the last two keys were 0xCA and then 0x53. Any further key locks the
    // registers again, unless it completes the pair anew.
    bool writable() const { return last_keys == 0xCA53; }

    /// Counts the steps that have passed. Nothing is scheduled: the clock moves when looked at.
    void catch_up() {
        if (!domain.running || init_mode) {
            // Moving the mark along keeps the time spent standing still from being counted later.
            counted_to = now();
            return;
        }
        // 128 periods of the crystal with the default prescaler, about 3.9 ms.
        const Time step = (domain.asynchronous + 1) * 1_s / kLseHz;
        const int64_t steps = (now() - counted_to) / step;
        // Only whole steps are taken off, so the rest carries over to the next look and no time is
        // lost.
        counted_to += steps * step;

        domain.subsecond -= steps;
        if (domain.subsecond >= 0) return;
        const int64_t period = domain.synchronous + 1;
        // The number of seconds begun, rounded up. With a period of 256, five steps from 3 give
        // -2, so wraps = (255 + 2) / 256 = 1 and the fraction becomes 254.
        const int64_t wraps = (period - 1 - domain.subsecond) / period;
        domain.seconds += wraps;
        domain.subsecond += wraps * period;
    }

    void set_calendar(const port::Date& date, const port::Time& time) {
        const chrono::sys_days day = chrono::year{2000 + static_cast<int>(from_bcd(date.year))} /
                                     chrono::month{from_bcd(date.month)} /
                                     chrono::day{from_bcd(date.day)};
        const int64_t days = (day - kEpoch).count();
        domain.seconds = days * kSecondsPerDay + from_bcd(time.hour) * 3600 +
                         from_bcd(time.minute) * 60 + from_bcd(time.second);
        // The top of the countdown, so a whole second passes before the next one.
        domain.subsecond = domain.synchronous;
        // Weekdays run from 1 to 7. The 13 is -1 plus two weeks, which keeps the sum positive.
        // Weekday 6 on day 0 gives 19 % 7 = 5, and `read` turns that back into (0 + 5) % 7 + 1 =
        // 6.
        domain.weekday_lead = (date.weekday + 13 - days % 7) % 7;
    }

    port::Reading read() const {
        const int64_t days = domain.seconds / kSecondsPerDay;
        const int64_t second = domain.seconds % kSecondsPerDay;
        const chrono::year_month_day date{kEpoch + chrono::days{days}};
        return {
            .date = {to_bcd(int{date.year()}), to_bcd(unsigned{date.month()}),
                     to_bcd(unsigned{date.day()}),
                     static_cast<uint8_t>((days + domain.weekday_lead) % 7 + 1)},
            .time = {to_bcd(second / 3600), to_bcd(second / 60 % 60), to_bcd(second % 60)},
            .subsecond = static_cast<uint32_t>(domain.subsecond),
        };
    }
};

/// The clock, brought up to the present.
Rtc& rtc() {
    get<Rtc>().catch_up();
    return get<Rtc>();
}

} // namespace

void add_rtc() {
    add<Rtc>();
}

} // namespace sim

namespace platform::rtc {

using sim::rtc;

bool is_clocked_from_lse() {
    return rtc().domain.lse_selected;
}

void select_lse() {
    const sim::Access access;
    rtc().domain.lse_selected = true;
}

void set_backup_domain_reset(bool held) {
    const sim::Access access;
    // Clears the time, the backup register and the choice of LSE, and stops the clock. Releasing
    // the reset changes nothing.
    if (held) rtc().domain = {};
}

void enable_clocks() {
    const sim::Access access;
    // The LSE must have been selected before, or the clock stays stopped.
    rtc().domain.running = is_clocked_from_lse();
}

void lift_access_restrictions() {
    // The simulated processor has one privilege level and no secure world.
    const sim::Access access;
}

uint32_t backup_register() {
    return rtc().domain.backup_register;
}

void set_backup_register(uint32_t value) {
    const sim::Access access;
    rtc().domain.backup_register = value;
}

void write_protection_key(uint8_t key) {
    const sim::Access access;
    // The 16 bits hold the last two keys, and older ones are shifted out.
    rtc().last_keys = static_cast<uint16_t>(rtc().last_keys << 8 | key);
}

void request_init_mode(bool on) {
    const sim::Access access;
    if (!rtc().writable()) return;
    // `rtc()` catches up before the flag changes, so time up to the entry counts and time in init
    // mode does not.
    rtc().init_mode = on;
    rtc().synchronised_at = sim::now() + sim::kShadowTime;
}

bool in_init_mode() {
    const sim::Poll poll;
    return rtc().init_mode;
}

void set_prescalers(uint8_t asynchronous, uint16_t synchronous) {
    const sim::Access access;
    // Outside init mode the call has no effect, so the length of a step changes only while no
    // steps are being counted.
    if (!rtc().init_mode) return;
    rtc().domain.asynchronous = asynchronous;
    rtc().domain.synchronous = synchronous;
}

uint16_t synchronous_prescaler() {
    // Does not depend on the time, so there is no need to catch up.
    return sim::get<sim::Rtc>().domain.synchronous;
}

void set_calendar(const Date& date, const Time& time) {
    const sim::Access access;
    if (rtc().init_mode) rtc().set_calendar(date, time);
}

void shift_one_second_less(uint16_t steps) {
    const sim::Access access;
    if (!rtc().writable()) return;
    rtc().domain.seconds += 1;
    // The fraction counts down, so adding to it sets the clock back. With a period of 256, 64
    // steps make a net advance of 1 - 64 / 256 = 0.75 s. The fraction may exceed the prescaler
    // until it has counted down.
    rtc().domain.subsecond += steps;
}

bool is_synchronised() {
    // Whoever finds the flag clear goes on asking, so one look lasts until it may be set again.
    const sim::Rtc& clock = sim::get<sim::Rtc>();
    // A stalled clock has a positive wait at every look, so it never reports that it is
    // synchronised. The wait is taken before the access, so a look that had to wait still answers
    // false.
    const sim::Time wait = clock.stalled ? sim::kShadowTime : clock.synchronised_at - sim::now();
    const sim::Access access{std::max<sim::Time>(wait, 50)};
    return wait <= 0 && clock.domain.running && !clock.init_mode;
}

void clear_synchronised() {
    const sim::Access access;
    sim::get<sim::Rtc>().synchronised_at = sim::now() + sim::kShadowTime;
}

Reading read() {
    const sim::Access access;
    return rtc().read();
}

} // namespace platform::rtc
