/*
 * Merges the properties emitted by a list of registered callbacks into one stream. A query walks
 * the list in order and hands each callback a filter in place of the reader, so that the reader
 * sees a single end rather than one for each segment. The mutex that guards the list stays held
 * while callbacks and reader run; the text listing is built on such a query.
 */
#include "applications/services/device_info/device_info.h"

#include "lib/vesk/vesk.h"
#include "vesk_hal/info.h"

#include <vector>

namespace {

struct DeviceInfoSegment {
    DeviceInfoCallback callback;
    void* context;
};

struct DeviceInfoFilterContext {
    PropertyValueCallback print_callback;
    void* print_context;
    bool is_last_segment;
};

// Passes a property on, but keeps its mark as last only in the final segment. If two segments end
// in b.2 and a.2, in that order, only a.2 arrives marked.
void device_info_filter(const char* key, const char* value, bool last, void* context) {
    const auto* filter = static_cast<const DeviceInfoFilterContext*>(context);
    vesk_check(filter);
    filter->print_callback(key, value, last && filter->is_last_segment, filter->print_context);
}

void vesk_hal_adapter_for_device_info(PropertyValueCallback out, char sep, void*,
                                      void* out_context) {
    vesk_hal_info_get(out, sep, out_context);
}

} // namespace

struct DeviceInfo {
    vesk::Mutex mutex;
    std::vector<DeviceInfoSegment> segments;
};

void device_info_on_system_start() {
    DeviceInfo* info = device_info_alloc();
    // Registered before the record exists, so whoever opens the record finds this segment in
    // place.
    device_info_register_segment(info, vesk_hal_adapter_for_device_info, nullptr);
    vesk_record_create("device_info", info);
}

DeviceInfo* device_info_alloc() {
    return new DeviceInfo;
}

void device_info_register_segment(DeviceInfo* info, DeviceInfoCallback callback, void* context) {
    vesk_check(info && callback);
    const vesk::Lock lock{info->mutex};
    info->segments.push_back({callback, context});
}

void device_info_unregister_segment(DeviceInfo* info, DeviceInfoCallback callback) {
    vesk_check(info && callback);
    // Queries hold the same mutex, so once this function returns none of them is still inside the
    // removed callback.
    const vesk::Lock lock{info->mutex};
    std::erase_if(info->segments,
                  [&](const DeviceInfoSegment& segment) { return segment.callback == callback; });
}

void device_info_query(DeviceInfo* info, PropertyValueCallback callback, char sep, void* context) {
    vesk_check(info && callback);
    const vesk::Lock lock{info->mutex};
    for (const DeviceInfoSegment& segment : info->segments) {
        // The address is compared, not the callback, because the same callback may be registered
        // more than once.
        DeviceInfoFilterContext filter{callback, context, &segment == &info->segments.back()};
        segment.callback(device_info_filter, sep, segment.context, &filter);
    }
}

std::string device_info_format(DeviceInfo* info, int key_width) {
    struct Listing {
        int key_width;
        std::string text;
    } listing{key_width, {}};
    const auto append = [](const char* key, const char* value, bool, void* context) {
        auto& [width, text] = *static_cast<Listing*>(context);
        // Keys are padded on the right and never cut: at width 6, "ab_c" gives "ab_c  : value".
        text += vesk::format("%-*s: %s\r\n", width, key, value);
    };
    device_info_query(info, append, '_', &listing);
    return std::move(listing.text);
}
