#include "vesk_hal/usb.h"

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "platform/pwr.h"
#include "platform/rcc.h"
#include "platform/usb.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/resources.h"

namespace {

namespace port = platform::usb;
namespace pwr = platform::pwr;

constexpr char TAG[] = "VeskHalUsb";
constexpr uint32_t kCrystalHz = 16'000'000;

template <typename Condition>
bool wait_or_log(Condition condition, const char* failure) {
    constexpr uint32_t kTimeoutUs = 10'000;
    const bool met = precise_timer_wait_for(precise_timer_create(kTimeoutUs), condition);
    if (!met) VESK_LOG_E(TAG, "%s", failure);
    return met;
}

void start_phy() {
    platform::rcc::select_kernel_clock(platform::rcc::Kernel::UsbPhy,
                                       platform::rcc::KernelSource::Hse);
    port::enable_phy(kCrystalHz);
    for (const GpioPin* pin : {&gpio_usb_dm, &gpio_usb_dp}) {
        vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedHigh,
                              GpioAltFn10USB);
    }
}

bool start_booster(pwr::Booster booster, const char* failure) {
    pwr::enable(booster);
    return wait_or_log([&] { return pwr::is_ready(booster); }, failure);
}

bool power_up() {
    pwr::mark_valid(pwr::Supply::Usb);
    if (!start_booster(pwr::Booster::Epod, "Failed to enable EPOD booster")) return false;
    pwr::enable_usb_power();
    return start_booster(pwr::Booster::UsbEpod, "Failed to enable USBEPOD booster");
}

bool reset_core() {
    if (!wait_or_log(port::is_ahb_idle, "AHB is not idle before core reset")) return false;
    port::start_core_reset();
    return wait_or_log([] { return !port::is_core_resetting(); }, "Failed to reset USB core") &&
           wait_or_log(port::is_ahb_idle, "AHB is not idle after core reset");
}

} // namespace

void vesk_hal_usb_init() {
    vesk_hal_bus_enable(VeskHalBusUSBPHY);
    vesk_hal_bus_enable(VeskHalBusOTG_HS);
    start_phy();
    if (!power_up()) return;
    port::set_global_interrupt(false);
    if (!reset_core()) return;

    // VBUS is not wired to the core.
    port::set_vbus_sensing(false);
    port::force_session_valid();
    port::set_soft_disconnect(true);
    VESK_LOG_I(TAG, "Init OK");
}

void vesk_hal_usb_set_irq(VeskHalInterruptISR isr, void* context) {
    vesk_hal_interrupt_set_isr_ex(VeskHalInterruptIdUSBHS, VeskHalInterruptPriorityNormal, isr,
                                  context);
}
