/// What the co-processor tells about itself once after start-up (record "sl_info").
#pragma once

#include <cstdint>

enum SlInfoStatus : uint8_t {
    SlInfoStatusOk,
    SlInfoStatusNotReady, ///< The last record has not arrived yet.
    SlInfoStatusNotFound,
};

struct SlInfo;

void sl_info_on_system_start();

/// Looks up `key`: "sl_nwp_firmware", "sl_wifi_mac", "sl_ble_mac", "sl_m4_signature",
/// "sl_nwp_signature", "sl_nwp_encrypt" or "sl_m4_encrypt". Any thread; never blocks. `*value`
/// stays valid for the whole run.
SlInfoStatus sl_info_get_value(const SlInfo* instance, const char* key, const char** value);
