#include "applications/services/time/time_update.h"

#include <cinttypes>
#include <cstdlib>

#include "lib/datetime/datetime.h"
#include "lib/network/mongoose_loop.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr char TAG[] = "TimeUpdate";

constexpr uint32_t kTimeoutMs = 30'000;
constexpr uint32_t kPollMs = 1000;

struct TimeUpdateContext {
    bool is_update_in_progress = true;
    bool is_success = false;
};

bool rtc_adjust_time(int64_t timestamp_ms) {
    const int64_t step_ms = timestamp_ms - static_cast<int64_t>(vesk_hal_rtc_get_timestamp_ms());
    const DateTimeMs utc = datetime_timestamp_ms_to_datetime(timestamp_ms);
    if (!vesk_hal_rtc_set_datetime(&utc)) {
        VESK_LOG_E(TAG, "The server's year %hu is out of range", utc.dt.year);
        return false;
    }
    VESK_LOG_I(TAG, "Exact UTC time: %04hu-%02hhu-%02hhu %02hhu:%02hhu:%02hhu.%03hu", utc.dt.year,
               utc.dt.month, utc.dt.dayofmonth, utc.dt.hour, utc.dt.minute, utc.dt.second,
               utc.millis);
    const unsigned long long size_ms = std::llabs(step_ms);
    VESK_LOG_I(TAG, "RTC time adjusted by %c%llu.%03llu seconds", step_ms < 0 ? '-' : '+',
               size_ms / 1000, size_ms % 1000);
    return true;
}

void on_event(mg_connection* connection, int event, void* data) {
    auto& update = *static_cast<TimeUpdateContext*>(connection->fn_data);
    if (event == MG_EV_SNTP_TIME) {
        update.is_success = rtc_adjust_time(static_cast<int64_t>(*static_cast<uint64_t*>(data)));
    } else if (event == MG_EV_ERROR) {
        VESK_LOG_E(TAG, "TIME error: %s", static_cast<const char*>(data));
        update.is_success = false;
    } else if (event == MG_EV_CLOSE) {
        update.is_update_in_progress = false;
    }
}

} // namespace

bool time_update_from_server(const char* server_address) {
    TimeUpdateContext update;
    MongooseManager manager;
    if (!mg_sntp_connect(manager.get(), server_address, on_event, &update)) return false;

    for (const vesk::Deadline deadline{kTimeoutMs}; update.is_update_in_progress;) {
        if (deadline.expired()) {
            VESK_LOG_W(TAG, "SNTP time update timeout");
            return false;
        }
        manager.poll(kPollMs);
    }
    return update.is_success;
}
