/*
 * Puts both displays and the light sensor to sleep when the last holder lets go, and wakes them
 * when a holder returns. Callers only put a message into a queue; the service thread takes the
 * messages in turn and is alone in changing the count, which therefore needs no lock.
 */
#include "applications/services/low_power/low_power.h"

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/light_sensor/light_sensor.h"

enum LowPowerApiMessage : uint8_t { LowPowerApiMessageLock, LowPowerApiMessageUnlock };

struct LowPower {
    vesk::Queue<LowPowerApiMessage> api_queue{16};
    const vesk::Record<BackDisplaySrv> back_display{"back_display"};
    const vesk::Record<FrontDisplaySrv> front_display{"front_display"};
    const vesk::Record<LightSensor> light_sensor{"light_sensor"};
    uint32_t lock_count = 1;
};

namespace {

constexpr char TAG[] = "LowPower";
constexpr uint32_t kRequestTimeoutMs = 1000;

void set_sleep(LowPower& low_power, bool sleep) {
    front_display_sleep_mode(low_power.front_display.get(), sleep);
    back_display_sleep_mode(low_power.back_display.get(), sleep);
    light_sensor_sleep(low_power.light_sensor.get(), sleep);
}

void request(LowPower* low_power, LowPowerApiMessage message) {
    vesk_check(low_power);
    // Callers get no result, so a dropped request shows only in the log.
    if (!low_power->api_queue.put(message, kRequestTimeoutMs)) {
        VESK_LOG_E(TAG, "Service is not responding, dropping request");
    }
}

} // namespace

int32_t low_power_srv(void*) {
    LowPower low_power;
    vesk_record_create("low_power", &low_power);
    for (;;) {
        if (low_power.api_queue.get() == LowPowerApiMessageLock) {
            // The count before the addition decides: 0 to 1 wakes the devices, 1 to 2 changes
            // nothing. An unlock at 0 is ignored, or the unsigned count would wrap around.
            if (low_power.lock_count++ == 0) set_sleep(low_power, false);
        } else if (low_power.lock_count > 0 && --low_power.lock_count == 0) {
            set_sleep(low_power, true);
        }
    }
}

void low_power_lock(LowPower* low_power) {
    request(low_power, LowPowerApiMessageLock);
}

void low_power_unlock(LowPower* low_power) {
    request(low_power, LowPowerApiMessageUnlock);
}
