/// The status bar's icons, each as wide as its column. All need the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

/// One of several images, centred. Without one it is hidden and takes no room, as it is at first.
struct IconIndicator : Widget {
    IconIndicator(gfx::Object* parent, const gfx::Class& kind);

    /// `path` is a literal, or null.
    void show(const char* path);

private:
    gfx::Image* const image_ = gfx::create<gfx::Image>(this);
    const char* shown_ = nullptr;
};

using BleStatusIndicator = IconIndicator;
using WifiStatusIndicator = IconIndicator;
using AudioStatusIndicator = IconIndicator;
using UsbStatusIndicator = IconIndicator;

enum BleStatusIndicatorState : uint8_t {
    BleStatusIndicatorStateUnknown,
    BleStatusIndicatorStateDisconnected,
    BleStatusIndicatorStateConnectable,
    BleStatusIndicatorStateConnected,
    BleStatusIndicatorStateMax,
};

enum WifiStatusIndicatorState : uint8_t {
    WifiStatusIndicatorStateUnknown,
    WifiStatusIndicatorStateDisconnected,
    WifiStatusIndicatorStateConnecting,
    WifiStatusIndicatorStateConnected,
    WifiStatusIndicatorStateMax,
};

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent);
void ble_status_indicator_set_state(BleStatusIndicator* indicator, BleStatusIndicatorState state);

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent);
void wifi_status_indicator_set_state(WifiStatusIndicator* indicator,
                                     WifiStatusIndicatorState state);

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent);
void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume);

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent);
void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool is_connected);

/// An outline that fills from the bottom, over the charge in figures.
struct BatteryStatusIndicator : Widget {
    explicit BatteryStatusIndicator(gfx::Object* parent);

    gfx::Image* const outline = gfx::create<gfx::Image>(this);
    gfx::Bar* const charge_level_bar = gfx::create<gfx::Bar>(outline);
    gfx::Image* const is_charging_state_image = gfx::create<gfx::Image>(charge_level_bar);
    gfx::Image* const is_error_state_image = gfx::create<gfx::Image>(outline);
    gfx::Label* const charge_level_label = gfx::create<gfx::Label>(this);
};

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent);
void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator, uint8_t percent);
void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator, bool charging);
/// An error mark takes the place of the fill.
void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool error);
