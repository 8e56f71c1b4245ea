/// The real-time clock. It is kept in "rtc.bin" in the state folder, and stands still while the
/// simulator is not running.
#pragma once

namespace sim {

void add_rtc();

} // namespace sim
