#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/power/power.h"
#include "applications/services/status_bar/indicators.h"
#include "applications/services/wifi/wifi.h"
#include "lib/ble/ble.h"

namespace {

constexpr int32_t kColumnWidth = 12;

/// The services' callbacks only raise these; the values are fetched on the bar's own thread.
enum StatusBarUpdateEvent : uint32_t {
    StatusBarUpdateEventPowerChargingState = 1,
    StatusBarUpdateEventPowerChargeAmount = 2,
    StatusBarUpdateEventAudioVolume = 4,
    StatusBarUpdateEventUsbConnectionState = 8,
    StatusBarUpdateEventWifiState = 16,
    StatusBarUpdateEventBleState = 32,
    StatusBarUpdateEventAnyPower = 3,
};

uint32_t update_for(const PowerEvent& event) {
    switch (event.type) {
    case PowerEventChargingStateUpdate: return StatusBarUpdateEventPowerChargingState;
    case PowerEventChargeAmountUpdate: return StatusBarUpdateEventPowerChargeAmount;
    case PowerEventUsbConnectionStateUpdate: return StatusBarUpdateEventUsbConnectionState;
    default: return 0;
    }
}

uint32_t update_for(const AudioEvent& event) {
    return event.type == AudioEventVolumeUpdate ? uint32_t{StatusBarUpdateEventAudioVolume} : 0;
}

uint32_t update_for(const BleState&) {
    return StatusBarUpdateEventBleState;
}

BleStatusIndicatorState indicator_state(BleServiceStatus status) {
    switch (status) {
    case BleServiceStatusAdvertising:
    case BleServiceStatusConnectable: return BleStatusIndicatorStateConnectable;
    case BleServiceStatusConnected: return BleStatusIndicatorStateConnected;
    case BleServiceStatusError: return BleStatusIndicatorStateDisconnected;
    default: return BleStatusIndicatorStateUnknown;
    }
}

WifiStatusIndicatorState indicator_state(WifiState state) {
    switch (state) {
    case WifiStateUnknown: return WifiStatusIndicatorStateUnknown;
    case WifiStateDisconnected: return WifiStatusIndicatorStateDisconnected;
    case WifiStateConnected: return WifiStatusIndicatorStateConnected;
    default: return WifiStatusIndicatorStateConnecting;
    }
}

class StatusBar {
public:
    StatusBar() {
        create_indicators();
        loop_.on_custom_event(
            [this](uint32_t events) { status_bar_custom_event_callback(events); });

        // Only now that the subscriptions stand, so that no change falls in between.
        const PowerInfo info = power_info();
        {
            const GuiLock lock;
            battery_status_indicator_set_charge_amount(battery_, info.charge);
        }
        status_bar_custom_event_callback(~uint32_t{StatusBarUpdateEventPowerChargeAmount});
    }

    void run() { loop_.run(); }

private:
    template <typename Event>
    vesk::Subscription follow(VeskPubSub* pubsub) {
        return vesk::subscribe<Event>(pubsub, [this](const Event& event) {
            if (const uint32_t events = update_for(event)) loop_.raise(events);
        });
    }

    PowerInfo power_info() const {
        PowerInfo info;
        power_get_info(power_.get(), &info);
        return info;
    }

    void create_indicators() {
        const GuiLock lock;
        FlexLayout* column = flex_layout_alloc(
            gui_get_root(gui_.get(), GuiLayerIdSystem, GuiDisplayIdBack), FlexLayoutTypeColumn);
        widget_move_to_background(column);
        widget_set_align(column, AlignRightMid);
        widget_set_width(column, kColumnWidth);
        widget_set_padding(column, 0, 0, 2, 1);
        flex_layout_set_spacing(column, 3);

        ble_ = ble_status_indicator_alloc(column);
        wifi_ = wifi_status_indicator_alloc(column);
        sound_ = audio_status_indicator_alloc(column);
        usb_ = usb_status_indicator_alloc(column);
        battery_ = battery_status_indicator_alloc(column);
        widget_set_ignore_layout(battery_, true);
        widget_set_align(battery_, AlignBottomMid);
        battery_status_indicator_set_error_state(battery_, false);
        battery_status_indicator_set_charging_state(battery_, false);
    }

    // Each service is asked before the GUI lock is taken, because the answer may take a while.
    void status_bar_custom_event_callback(uint32_t events) {
        if (events & StatusBarUpdateEventAnyPower) {
            const PowerInfo info = power_info();
            const GuiLock lock;
            battery_status_indicator_set_charging_state(battery_, info.is_charging);
            if (events & StatusBarUpdateEventPowerChargeAmount) {
                battery_status_indicator_set_charge_amount(
                    battery_, info.is_full_charged ? 100 : info.charge);
            }
        }
        if (events & StatusBarUpdateEventUsbConnectionState) {
            const bool is_connected = power_is_usb_connected(power_.get());
            const GuiLock lock;
            usb_status_indicator_set_connection_state(usb_, is_connected);
        }
        if (events & StatusBarUpdateEventWifiState) {
            const WifiState state = vesk::value_of<WifiInfo>(wifi_state_).state;
            const GuiLock lock;
            wifi_status_indicator_set_state(wifi_, indicator_state(state));
        }
        if (events & StatusBarUpdateEventBleState) {
            const GuiLock lock;
            ble_status_indicator_set_state(ble_,
                                           indicator_state(ble_get_last_status(radio_.get())));
        }
        if (events & StatusBarUpdateEventAudioVolume) {
            const float volume = audio_get_volume(audio_.get());
            const GuiLock lock;
            audio_status_indicator_set_volume(sound_, volume);
        }
    }

    vesk::EventLoop loop_;
    vesk::Record<Gui> gui_{RECORD_GUI};
    vesk::Record<Power> power_{"power"};
    vesk::Record<Audio> audio_{"audio"};
    vesk::Record<Ble> radio_{"ble"};
    VeskState* wifi_state_ = wifi_get_state(vesk::Record<Wifi>{"wifi"}.get());

    BleStatusIndicator* ble_ = nullptr;
    WifiStatusIndicator* wifi_ = nullptr;
    AudioStatusIndicator* sound_ = nullptr;
    UsbStatusIndicator* usb_ = nullptr;
    BatteryStatusIndicator* battery_ = nullptr;

    vesk::Subscription power_events_ = follow<PowerEvent>(power_get_pubsub(power_.get()));
    vesk::Subscription audio_events_ = follow<AudioEvent>(audio_get_pubsub(audio_.get()));
    vesk::Subscription ble_events_ = follow<BleState>(ble_get_pubsub(radio_.get()));
    vesk::Subscription wifi_changes_ = vesk::observe<WifiInfo>(
        wifi_state_, [this](const WifiInfo&) { loop_.raise(StatusBarUpdateEventWifiState); });
};

} // namespace

int32_t status_bar_srv(void*) {
    StatusBar status_bar;
    vesk_record_create("status_bar", &status_bar);
    status_bar.run();
    return 0;
}
