#include "vesk_hal/rtc.h"

#include "lib/datetime/datetime.h"
#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "platform/memory.h"
#include "platform/rcc.h"
#include "platform/rtc.h"
#include "vesk_hal/bus.h"

namespace {

namespace port = platform::rtc;
namespace rcc = platform::rcc;

constexpr char TAG[] = "VeskHalRtc";

// 32768 Hz / 128 / 256 = 1 Hz.
constexpr uint8_t kAsynchronousPrescaler = 127;
constexpr uint16_t kSynchronousPrescaler = 255;

constexpr uint32_t kInitialisedMarker = 4337;
constexpr uint16_t kFirstYear = 2000;
/// Two digits of year hold 2000 to 2099: from the first second of 2000 up to, not including,
/// the first of 2100.
constexpr int64_t kFirstSecond = 946'684'800;
constexpr int64_t kEndOfRange = 4'102'444'800;
constexpr DateTimeMs kDefaultDate{{.year = 2026, .month = 1, .dayofmonth = 1, .dayofweek = 4}};

constexpr uint8_t to_bcd(unsigned value) {
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

constexpr uint8_t from_bcd(uint8_t bcd) {
    return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0xF));
}

/// Lifts the write protection for a scope.
struct Unprotected {
    Unprotected() {
        port::write_protection_key(0xCA);
        port::write_protection_key(0x53);
    }
    ~Unprotected() { port::write_protection_key(0xFF); }
};

/// Runs `change` with the calendar stopped, and waits until it can be read again.
template <typename Change>
void in_init_mode(Change change) {
    port::request_init_mode(true);
    while (!port::in_init_mode()) {
    }
    change();
    port::request_init_mode(false);
    while (!port::is_synchronised()) {
    }
}

void start_from_lse() {
    const bool power_was_clocked = vesk_hal_bus_is_enabled(VeskHalBusPWR);
    if (!power_was_clocked) vesk_hal_bus_enable(VeskHalBusPWR);
    platform::memory::allow_backup_writes();
    while (!platform::memory::backup_writes_allowed()) {
    }

    // The clock selector can be written only once after a reset of the backup domain.
    port::set_backup_domain_reset(true);
    port::set_backup_domain_reset(false);
    rcc::set_lse_drive(rcc::LseDrive::Low);
    rcc::start(rcc::Oscillator::Lse);
    while (!rcc::is_ready(rcc::Oscillator::Lse)) {
    }
    port::select_lse();

    if (!power_was_clocked) vesk_hal_bus_disable(VeskHalBusPWR);
}

port::Reading read_synchronised() {
    constexpr uint32_t kTimeoutUs = 1'000'000;
    for (;;) {
        const PreciseTimer timer = precise_timer_create(kTimeoutUs);
        while (!port::is_synchronised()) {
            vesk_check(!precise_timer_is_expired(timer));
            vesk_thread_yield();
        }

        const vesk::CriticalSection critical;
        // Another thread may have taken its reading since we looked.
        if (!port::is_synchronised()) continue;
        const port::Reading reading = port::read();
        port::clear_synchronised();
        return reading;
    }
}

} // namespace

void vesk_hal_rtc_init_early() {
    if (!port::is_clocked_from_lse()) start_from_lse();
    port::enable_clocks();
}

void vesk_hal_rtc_deinit_early() {}

void vesk_hal_rtc_init() {
    {
        const Unprotected unprotected;
        in_init_mode([] { port::set_prescalers(kAsynchronousPrescaler, kSynchronousPrescaler); });
    }
    port::lift_access_restrictions();

    if (port::backup_register() != kInitialisedMarker) {
        port::set_backup_register(kInitialisedMarker);
        vesk_hal_rtc_set_datetime(&kDefaultDate);
    }
    VESK_LOG_I(TAG, "Init OK");
}

void vesk_hal_rtc_get_datetime(DateTimeMs* out) {
    vesk_check(!vesk_kernel_is_irq_or_masked());
    vesk_check(out);

    const uint32_t prescaler = port::synchronous_prescaler();
    auto [date, time, subsecond] = read_synchronised();
    out->dt = {
        .year = static_cast<uint16_t>(kFirstYear + from_bcd(date.year)),
        .month = from_bcd(date.month),
        .dayofmonth = from_bcd(date.day),
        .dayofweek = date.weekday,
        .hour = from_bcd(time.hour),
        .minute = from_bcd(time.minute),
        .second = from_bcd(time.second),
    };

    // After a shift the calendar is a second ahead, until the counter has come back into range.
    // Set in the last second of 2099, it is already in 2100, which its two digits show as 2000.
    if (subsecond > prescaler) {
        int64_t shown = datetime_datetime_to_timestamp(out->dt);
        if (shown == kFirstSecond) shown = kEndOfRange;
        out->dt = datetime_timestamp_to_datetime(shown - 1);
        subsecond %= prescaler + 1;
    }
    out->millis = static_cast<uint16_t>((prescaler - subsecond) * 1000 / (prescaler + 1));
}

uint64_t vesk_hal_rtc_get_timestamp() {
    return vesk_hal_rtc_get_timestamp_ms() / 1000;
}

uint64_t vesk_hal_rtc_get_timestamp_ms() {
    DateTimeMs now;
    vesk_hal_rtc_get_datetime(&now);
    return static_cast<uint64_t>(datetime_datetime_to_timestamp_ms(now));
}

bool vesk_hal_rtc_set_datetime(const DateTimeMs* in) {
    vesk_check(!vesk_kernel_is_irq_or_masked());
    vesk_check(in);
    const DateTime& dt = in->dt;
    // The calendar starts on a whole second, and a shift can only take fractions away: it adds a
    // second and gives back what was not asked for, so the clock reads one step later than asked.
    // Within a step of the next second that lands on the next second.
    const uint32_t prescaler = port::synchronous_prescaler();
    const uint32_t steps_gone = in->millis * (prescaler + 1) / 1000;
    const int64_t lands_on = datetime_datetime_to_timestamp(dt) + (steps_gone >= prescaler ? 1 : 0);
    if (dt.year < kFirstYear || lands_on >= kEndOfRange) return false;

    const vesk::CriticalSection critical;
    const Unprotected unprotected;
    in_init_mode([&] {
        port::set_calendar(
            {to_bcd(dt.year - kFirstYear), to_bcd(dt.month), to_bcd(dt.dayofmonth), dt.dayofweek},
            {to_bcd(dt.hour), to_bcd(dt.minute), to_bcd(dt.second)});
    });

    port::shift_one_second_less(static_cast<uint16_t>(prescaler - steps_gone));
    return true;
}
