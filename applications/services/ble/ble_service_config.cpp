/// The six services of the co-processor's GATT database, and what this side puts into them.
#include "applications/services/ble/ble_i.h"
#include "applications/services/power/power.h"
#include "lib/device_name/device_name.h"
#include "vesk_hal/info.h"

#include <algorithm>

namespace {

bool set_value(BleServiceObject* service, size_t index, ByteView value) {
    return ble_characteristic_set_data(&service->characteristics[index], value);
}

// Generic Access

constexpr BleCharacteristicConfig kGenericAccess[] = {{"Device Name", 0}, {"Appearance", 0}};
constexpr uint8_t kAppearance[] = {192, 0};

VeskState* device_name_state() {
    return device_name_get_state(vesk::Record<DeviceName>{"device_name"}.get());
}

bool generic_access_init(BleServiceObject* service) {
    service->source = vesk::observe<DeviceNameInfo>(
        device_name_state(), [=](const DeviceNameInfo&) { ble_service_enqueue_run(service); },
        vesk::Observe::ChangesOnly);
    // The whole field, since the first value sets the limit for later names.
    const auto info = vesk::value_of<DeviceNameInfo>(device_name_state());
    return set_value(service, 0, byte_view(info.name, sizeof info.name)) &&
           set_value(service, 1, kAppearance);
}

bool generic_access_run(BleServiceObject* service) {
    const auto info = vesk::value_of<DeviceNameInfo>(device_name_state());
    return set_value(service, 0, byte_view(info.name, std::strlen(info.name) + 1));
}

// Device Information

constexpr BleCharacteristicConfig kDeviceInfo[] = {
    {"Serial Number", 0}, {"Hardware Revision", 0}, {"Software Revision", 0}};
constexpr std::string_view kDeviceInfoKeys[] = {"u5_hardware_uid", "u5_firmware_target",
                                                "u5_firmware_commit"};

bool device_info_init(BleServiceObject* service) {
    const auto take = [](const char* key, const char* value, bool, void* context) {
        for (size_t index = 0; index < std::size(kDeviceInfoKeys); ++index) {
            if (key != kDeviceInfoKeys[index]) continue;
            set_value(static_cast<BleServiceObject*>(context), index, byte_view(value));
        }
    };
    vesk_hal_info_get(take, '_', service);
    return true;
}

// Battery

constexpr BleCharacteristicConfig kBattery[] = {{"Battery Level", 1}, {"Battery Status", 3}};

uint16_t battery_power_state(bool is_charging) {
    constexpr uint16_t kPresent = 1 << 0;
    constexpr uint16_t kWiredPower = 1 << 1;
    constexpr uint16_t kCharging = 1 << 5;
    constexpr uint16_t kDischarging = 2 << 5;
    constexpr uint16_t kLevelGood = 1 << 7;
    constexpr uint16_t kConstantVoltage = 2 << 9;
    return kPresent | kLevelGood | kConstantVoltage |
           (is_charging ? kWiredPower | kCharging : kDischarging);
}

bool set_if_changed(BleServiceObject* service, size_t index, ByteView value) {
    const std::vector<uint8_t>& old = service->characteristics[index].value;
    return std::equal(old.begin(), old.end(), value.begin(), value.end()) ||
           set_value(service, index, value);
}

bool battery_run(BleServiceObject* service) {
    PowerInfo info;
    power_get_info(vesk::Record<Power>{"power"}.get(), &info);
    std::array<uint8_t, 3> status;
    ByteWriter{status}.u8(0).u16(battery_power_state(info.is_charging));
    return set_if_changed(service, 0, {&info.charge, 1}) && set_if_changed(service, 1, status);
}

bool battery_init(BleServiceObject* service) {
    service->source =
        vesk::subscribe<PowerEvent>(power_get_pubsub(vesk::Record<Power>{"power"}.get()),
                                    [=](PowerEvent) { ble_service_enqueue_run(service); });
    return battery_run(service);
}

// The services that have no hooks

constexpr BleCharacteristicConfig kGenericAttribute[] = {{"Service Changed", 4}};
constexpr BleCharacteristicConfig kNordicUart[] = {
    {"Uart Rx", kBleUartMaxSize}, {"Uart Tx", kBleUartMaxSize}, {"Uart Cnt", 4}};
constexpr BleCharacteristicConfig kHm10Uart[] = {{"HM10 Rx", kBleUartMaxSize},
                                                 {"HM10 Tx", kBleUartMaxSize}};

} // namespace

constinit const BleServiceConfig ble_service_configs[BleServiceIndexCount] = {
    {BleServiceIndexGenericAccess, "Generic Access", kGenericAccess, generic_access_init,
     generic_access_run},
    {BleServiceIndexGenericAttribute, "Generic Attribute", kGenericAttribute},
    {BleServiceIndexDeviceInfo, "Device Information", kDeviceInfo, device_info_init},
    {BleServiceIndexBattery, "Battery Service", kBattery, battery_init, battery_run},
    {BleServiceIndexNordicUart, "Nordic UART", kNordicUart},
    {BleServiceIndexHm10Uart, "HM10 UART", kHm10Uart},
};
