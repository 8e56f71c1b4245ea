/// The real-time clock and its backup register. All of it lies in the backup domain, and so
/// outlasts a reset.
#pragma once

#include <cstdint>

namespace platform::rtc {

/// Hours, minutes and seconds, each in BCD.
struct Time {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

/// Two digits of the year, month and day in BCD; the weekday counts from 1 for Monday.
struct Date {
    uint8_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday;
};

struct Reading {
    Date date;
    Time time;
    /// Counts down from the synchronous prescaler within each second; a shift can lift it higher.
    uint32_t subsecond;
};

bool is_clocked_from_lse();
void select_lse();
/// Clears the calendar, the clock selector and the backup register.
void set_backup_domain_reset(bool held);
/// Runs the calendar, and clocks its bus interface, also in sleep mode.
void enable_clocks();
/// Opens the calendar and the backup registers to unprivileged and non-secure code.
void lift_access_restrictions();

uint32_t backup_register();
void set_backup_register(uint32_t value);

/// 0xCA followed by 0x53 lifts the write protection; any other byte restores it.
void write_protection_key(uint8_t key);

/// The calendar stands still in initialisation mode, and can be written only there.
void request_init_mode(bool on);
bool in_init_mode();
/// Also selects the 24-hour format. Each value divides by itself plus one.
void set_prescalers(uint8_t asynchronous, uint16_t synchronous);
uint16_t synchronous_prescaler();
void set_calendar(const Date& date, const Time& time);

/// Adds one second and takes away `steps` counts of the sub-second register.
void shift_one_second_less(uint16_t steps);

/// Whether the shadow registers have been refreshed since `clear_synchronised`.
bool is_synchronised();
void clear_synchronised();
Reading read();

} // namespace platform::rtc
