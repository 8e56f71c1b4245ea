#include "applications/services/device_name/device_name.h"

#include "applications/services/device_info/device_info.h"
#include "lib/setting_provider/settings_file.h"
#include "lib/toolbox/text.h"

struct DeviceName {
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 1};
    vesk::State<DeviceNameInfo> state;
};

namespace {

constexpr char TAG[] = "DeviceName";

SettingsFile<DeviceNameInfo> settings_file() {
    return {"/data/settings.json",
            1,
            {setting::string("name", &DeviceNameInfo::name, "KELMO Strip", [](const char* name) {
                return device_name_validate(name) == DeviceNameErrorNone;
            })}};
}

DeviceNameError device_name_set_handler(DeviceName* device_name, const char* name) {
    if (const DeviceNameError error = device_name_validate(name)) return error;

    DeviceNameInfo info;
    text_copy(info.name, name);
    if (!settings_file().save(info)) return DeviceNameErrorSaveFailed;

    VESK_LOG_I(TAG, "New name: %s", info.name);
    device_name->state.set(info);
    return DeviceNameErrorNone;
}

void device_name_adapter_for_device_info(PropertyValueCallback out, char, void* device_name,
                                         void* out_context) {
    out("name", static_cast<DeviceName*>(device_name)->state.get().name, true, out_context);
}

} // namespace

int32_t device_name_srv(void*) {
    const auto device_name = std::make_unique<DeviceName>();
    const DeviceNameInfo info = settings_file().load();
    device_name->state.set(info);
    VESK_LOG_I(TAG, "Device name: %s", info.name);

    device_info_register_segment(vesk::Record<DeviceInfo>{"device_info"}.get(),
                                 device_name_adapter_for_device_info, device_name.get());
    vesk_record_create("device_name", device_name.get());
    device_name->event_loop.run();
    return 0;
}

void device_name_get(DeviceName* device_name, VeskString* out) {
    vesk_check(device_name && out);
    *out = device_name->state.get().name;
}

VeskState* device_name_get_state(DeviceName* device_name) {
    vesk_check(device_name);
    return device_name->state.handle();
}

DeviceNameError device_name_set(DeviceName* device_name, const char* name) {
    vesk_check(device_name && name);
    return device_name->calls.call([&] { return device_name_set_handler(device_name, name); });
}
