/*
 * Keeps the device's name, stores it in a settings file and makes it known to observers, to the
 * cloud and to the device info registry. Setting a name goes through a call queue to the service's
 * event loop, which validates, saves, updates the state and publishes, in that order. Reading
 * takes the shared state directly, without the queue. A new cloud link only raises a flag, upon
 * which the loop publishes the name again.
 */
#include "lib/device_name/device_name.h"

#include "applications/services/device_info/device_info.h"
#include "applications/services/mqtt/mqtt.h"
#include "lib/setting_provider/settings_file.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/text.h"

struct DeviceName {
    // Declared first because the call queue below is built on it.
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 1};
    vesk::State<DeviceNameInfo> state;
    vesk::Record<Mqtt> mqtt{"mqtt"};
};

namespace {

constexpr char TAG[] = "DeviceName";
constexpr uint32_t kCloudLinked = 1;

// Holds a stored name to the same rules as one that is being set.
bool device_name_settings_v1_name_is_valid_cb(const char* name) {
    return device_name_validate(name) == DeviceNameErrorNone;
}

SettingsFile<DeviceNameInfo> device_name_settings_v1_root() {
    return {"/data/settings.json",
            1,
            {setting::string("name", &DeviceNameInfo::name, "KELMO Strip",
                             device_name_settings_v1_name_is_valid_cb)}};
}

/// A lost message is harmless: the name goes out again on every reconnection.
void device_name_publish_mqtt_message(DeviceName* device_name) {
    const Json body = Json::object().set("name", device_name->state.get().name);
    mqtt_publish(device_name->mqtt.get(), MqttQosAtLeastOnce, "state", body.print());
}

/// Only raises a flag, because this service may itself be waiting for the MQTT thread.
void device_name_mqtt_events_pubsub_callback(DeviceName* device_name, const MqttEvent& event) {
    if (event.type == MqttEventTypeStatusChanged &&
        event.status_changed.status == MqttStatusConnectedLinked) {
        device_name->event_loop.raise(kCloudLinked);
    }
}

DeviceNameError device_name_set_handler(DeviceName* device_name, const char* name) {
    // The value for no error is zero, so only a real error returns here.
    if (const DeviceNameError error = device_name_validate(name)) return error;

    DeviceNameInfo info;
    text_copy(info.name, name);
    // Saving comes before anything is announced: if it fails, state and cloud keep the old name,
    // which is also the one that a restart should find.
    if (!device_name_settings_v1_root().save(info)) return DeviceNameErrorSaveFailed;

    VESK_LOG_I(TAG, "New name: %s", info.name);
    device_name->state.set(info);
    device_name_publish_mqtt_message(device_name);
    return DeviceNameErrorNone;
}

// The separator is unused because the key has only one part. This single property is also the
// segment's last, so it is marked as such.
void device_name_adapter_for_device_info(PropertyValueCallback out, char, void* device_name,
                                         void* out_context) {
    out("name", static_cast<DeviceName*>(device_name)->state.get().name, true, out_context);
}

} // namespace

int32_t device_name_srv(void*) {
    const auto device_name = std::make_unique<DeviceName>();
    const DeviceNameInfo info = device_name_settings_v1_root().load();
    device_name->state.set(info);
    VESK_LOG_I(TAG, "Device name: %s", info.name);

    // The cloud link is the only event raised on this loop, so the handler need not look at the
    // bits.
    device_name->event_loop.on_custom_event(
        [&](uint32_t) { device_name_publish_mqtt_message(device_name.get()); });
    const vesk::Subscription cloud_events = vesk::subscribe<MqttEvent>(
        mqtt_get_pubsub(device_name->mqtt.get()),
        std::bind_front(device_name_mqtt_events_pubsub_callback, device_name.get()));

    device_info_register_segment(vesk::Record<DeviceInfo>{"device_info"}.get(),
                                 device_name_adapter_for_device_info, device_name.get());
    // The record comes after the name has been loaded and the subscriptions made, so a client that
    // opens it does not meet an empty name.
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
    // The lambda holds `name` by reference, which works because the call returns only with the
    // handler's result.
    return device_name->calls.call([&] { return device_name_set_handler(device_name, name); });
}
