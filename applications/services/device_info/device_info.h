/// Key/value properties of the device, contributed in segments (record "device_info").
///
/// Any thread. Segments and readers are called with the registry locked, so neither may call back
/// into it.
#pragma once

#include "lib/toolbox/property.h"

#include <string>

/// Emits a segment's properties through `out`, joining the parts of each key with `sep` and marking
/// its own final property as last.
using DeviceInfoCallback = void (*)(PropertyValueCallback out, char sep, void* segment_context,
                                    void* out_context);

struct DeviceInfo;

/// Creates the record, with the hardware layer's properties as the first segment.
void device_info_on_system_start();

/// An empty registry, which lives for the rest of the run.
DeviceInfo* device_info_alloc();

void device_info_register_segment(DeviceInfo* info, DeviceInfoCallback callback, void* context);
/// Removes every segment with this callback, whatever its context.
void device_info_unregister_segment(DeviceInfo* info, DeviceInfoCallback callback);

/// Delivers all segments in the order of registration; only the very last property is marked last.
void device_info_query(DeviceInfo* info, PropertyValueCallback callback, char sep, void* context);

/// One "key: value" line for each property, with the parts of the key joined by '_' and padded to
/// `key_width`. For readers whose output may block, which must not happen inside a query.
std::string device_info_format(DeviceInfo* info, int key_width = 0);
