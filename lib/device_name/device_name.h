/// The name that the owner gave the device (record "device_name"): the client interface of
/// applications/services/device_name, which implements it.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t kDeviceNameMaxLength = 20;

struct DeviceNameInfo {
    char name[kDeviceNameMaxLength + 1] = {};
};

enum DeviceNameError : uint8_t {
    DeviceNameErrorNone,
    DeviceNameErrorEmpty,
    DeviceNameErrorTooLong,
    DeviceNameErrorIllegalChar,
    DeviceNameErrorOnlySpaces,
    DeviceNameErrorSaveFailed,
    DeviceNameErrorMax,
};

struct DeviceName;

int32_t device_name_srv(void* context);

/// Any thread, except from a subscriber of the state.
void device_name_get(DeviceName* device_name, VeskString* out);

/// State of one `DeviceNameInfo`; subscribers run on the service's thread.
VeskState* device_name_get_state(DeviceName* device_name);

/// Validates, saves and announces `name`; blocks until done. On an error the old name stays.
DeviceNameError device_name_set(DeviceName* device_name, const char* name);

/// Printable ASCII except ` and ~, not only spaces, at most 20 characters. Pure.
DeviceNameError device_name_validate(const char* name);
