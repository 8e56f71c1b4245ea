#include "applications/services/status_bar/indicators.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

#define ICON(file) "/ext/apps_assets/status_bar/images/" file

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class ble_class = row_class("widget-ble-state-indicator");
constexpr gfx::Class wifi_class = row_class("widget-wifi-state-indicator");
constexpr gfx::Class audio_class = row_class("widget-audio-state-indicator");
constexpr gfx::Class usb_class = row_class("widget-usb-state-indicator");
constexpr gfx::Class battery_class = row_class("widget-battery-state-indicator");

constexpr const char* ble_icons[BleStatusIndicatorStateMax] = {
    nullptr, ICON("ble_disconnected_8x8.image"), ICON("ble_connecting_8x8.image"),
    ICON("ble_8x8.image")};

constexpr const char* wifi_icons[WifiStatusIndicatorStateMax] = {
    nullptr, ICON("wifi_disconnected_8x8.image"), ICON("wifi_connecting_8x8.image"),
    ICON("wifi_8x8.image")};

} // namespace

IconIndicator::IconIndicator(gfx::Object* parent, const gfx::Class& kind) : Widget{parent, kind} {
    image_->align(gfx::Align::Center);
    set_visible(false);
}

void IconIndicator::show(const char* path) {
    if (std::exchange(shown_, path) != path) {
        image_->set_source(path);
        set_visible(path != nullptr);
    }
}

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent) {
    return gfx::create<IconIndicator>(parent, ble_class);
}

void ble_status_indicator_set_state(BleStatusIndicator* indicator, BleStatusIndicatorState state) {
    vesk_check(indicator && state < BleStatusIndicatorStateMax);
    indicator->show(ble_icons[state]);
}

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent) {
    return gfx::create<IconIndicator>(parent, wifi_class);
}

void wifi_status_indicator_set_state(WifiStatusIndicator* indicator,
                                     WifiStatusIndicatorState state) {
    vesk_check(indicator && state < WifiStatusIndicatorStateMax);
    indicator->show(wifi_icons[state]);
}

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent) {
    return gfx::create<IconIndicator>(parent, audio_class);
}

void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume) {
    vesk_check(indicator);
    indicator->show(volume > 0 ? ICON("sound_on_8x8.image") : ICON("sound_off_8x8.image"));
}

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent) {
    return gfx::create<IconIndicator>(parent, usb_class);
}

void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool is_connected) {
    vesk_check(indicator);
    indicator->show(is_connected ? ICON("usb_8x12.image") : nullptr);
}

BatteryStatusIndicator::BatteryStatusIndicator(gfx::Object* parent)
    : Widget{parent, battery_class} {
    set_flex_flow(gfx::FlexFlow::Column)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center);
    outline->set_source(ICON("battery_8x18.image"));
    charge_level_bar->set_size(full, full)
        .set_padding(2, 2, 3, 2)
        .set(prop::bg_opacity, gfx::opaque, gfx::Part::Indicator);
    is_charging_state_image->set_source(ICON("battery_charging_4x7.image"));
    is_charging_state_image->align(gfx::Align::Center);
    is_error_state_image->set_source(ICON("battery_error_2x9.image"));
    is_error_state_image->align(gfx::Align::Center);
    charge_level_label->set(prop::margin_top, 1)
        .set(prop::pad_left, 1)
        .set(prop::text_font, display().theme().font_small)
        .set(prop::text_color, gfx::white);
}

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent) {
    return gfx::create<BatteryStatusIndicator>(parent);
}

void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator,
                                                uint8_t percent) {
    vesk_check(indicator && percent <= 100);
    indicator->charge_level_bar->set_value(percent);
    indicator->charge_level_label->set_text(vesk::format("%u", percent));
}

void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator, bool charging) {
    vesk_check(indicator);
    indicator->is_charging_state_image->set_visible(charging);
}

void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool error) {
    vesk_check(indicator);
    indicator->charge_level_bar->set_visible(!error);
    indicator->is_error_state_image->set_visible(error);
}
