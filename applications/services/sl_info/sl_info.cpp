#include "applications/services/sl_info/sl_info.h"

#include <atomic>
#include <string>
#include <vector>

#include "applications/services/device_info/device_info.h"
#include "applications/services/intercom/intercom.h"
#include "lib/bytes/bytes.h"

struct SlInfoItem {
    std::string key;
    std::string value;
};

struct SlInfo {
    /// The link's receive thread appends until `is_ready`, and only then does anybody read.
    std::vector<SlInfoItem> items;
    std::atomic<bool> is_ready = false;
};

namespace {

constexpr char TAG[] = "SlInfo";

/// A frame is the key, the value and a byte that marks the last record.
constexpr size_t kTextLength = 128;
constexpr size_t kFrameSize = 2 * (kTextLength + 1) + 1;

std::string read_text(ByteReader& frame) {
    return std::string{frame.text(kTextLength + 1).substr(0, kTextLength)};
}

void sl_info_intercom_rx_callback(const void* data, size_t size, void* context) {
    auto* const info = static_cast<SlInfo*>(context);
    if (size != kFrameSize || info->is_ready) return;

    ByteReader frame{byte_view(data, size)};
    info->items.push_back({read_text(frame), read_text(frame)});
    if (const bool is_last = frame.u8(); is_last) {
        VESK_LOG_I(TAG, "Data ready");
        info->is_ready = true;
    }
}

void sl_info_adapter_for_device_info(PropertyValueCallback out, char, void* info_context,
                                     void* out_context) {
    const auto* const info = static_cast<const SlInfo*>(info_context);
    const bool is_ready = info && info->is_ready;
    if (is_ready) {
        for (const auto& [key, value] : info->items) {
            out(key.c_str(), value.c_str(), false, out_context);
        }
    }
    out("sl_intercom_status", is_ready ? "ok" : "error", true, out_context);
}

void replace_segment(SlInfo* info) {
    const vesk::Record<DeviceInfo> device_info{"device_info"};
    device_info_unregister_segment(device_info.get(), sl_info_adapter_for_device_info);
    device_info_register_segment(device_info.get(), sl_info_adapter_for_device_info, info);
}

SlInfo* sl_info_alloc() {
    auto* const info = new SlInfo; // Outlives the hook: records are never freed.
    // Registered already, so that a link that never starts shows in the device information.
    replace_segment(nullptr);
    vesk_record_create("sl_info", info);
    return info;
}

void sl_info_wait_for_data(SlInfo* info) {
    VESK_LOG_D(TAG, "Waiting for data...");
    const vesk::Record<Intercom> intercom{"intercom"};
    intercom_channel_open(intercom.get(), IntercomChannelIdSlInfo, sl_info_intercom_rx_callback,
                          info);
    replace_segment(info);
}

} // namespace

void sl_info_on_system_start() {
    sl_info_wait_for_data(sl_info_alloc());
}

SlInfoStatus sl_info_get_value(const SlInfo* instance, const char* key, const char** value) {
    vesk_check(instance && key && value);
    if (!instance->is_ready) return SlInfoStatusNotReady;
    for (const SlInfoItem& item : instance->items) {
        if (item.key == key) {
            *value = item.value.c_str();
            return SlInfoStatusOk;
        }
    }
    return SlInfoStatusNotFound;
}
