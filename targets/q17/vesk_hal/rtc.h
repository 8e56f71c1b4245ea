/// The battery-backed calendar clock, in steps of 1/256 s. Any thread, but never an interrupt.
#pragma once

#include <cstdint>

struct DateTimeMs;

void vesk_hal_rtc_init_early();
void vesk_hal_rtc_deinit_early();
/// A clock that has never run starts at 2026-01-01 00:00:00.
void vesk_hal_rtc_init();

void vesk_hal_rtc_get_datetime(DateTimeMs* out);
/// Since 1970-01-01.
uint64_t vesk_hal_rtc_get_timestamp();
uint64_t vesk_hal_rtc_get_timestamp_ms();

/// False, with the clock left alone, for a moment that the calendar cannot hold: before 2000, or
/// from 2100 on. The clock reads one 1/256 s step later than it was set to, so that the last 3 ms
/// of 2099 are refused as well.
bool vesk_hal_rtc_set_datetime(const DateTimeMs* in);
