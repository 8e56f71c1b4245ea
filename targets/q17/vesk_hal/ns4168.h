/// The NS4168 class-D amplifier, whose one control line both enables it and selects its filter.
#pragma once

#include <cstdint>

#include "vesk_hal/gpio.h"

/// The high-pass corner; the value is the number of pulses that selects it.
enum Ns4168Hpf : uint8_t {
    Ns4168Hpf_28Hz = 1,
    Ns4168Hpf_40Hz = 3,
    Ns4168Hpf_65Hz = 4,
    Ns4168Hpf_120Hz = 5,
    Ns4168Hpf_240Hz = 6,
    Ns4168Hpf_458Hz = 7,
    Ns4168Hpf_910Hz = 8,
    Ns4168Hpf_1820Hz = 9,
    Ns4168Hpf_3500Hz = 10,
    Ns4168Hpf_6600Hz = 11,
    Ns4168Hpf_20Hz = 12,
};

struct NS4168 {
    const GpioPin* gpio_pin;
};

/// Takes the control line, with the amplifier off.
void ns4168_init(const NS4168* handle);
/// Spins for about 10 ms. The pulses are 5 us wide, so call it in a critical section.
void ns4168_power_on(const NS4168* handle, Ns4168Hpf hpf);
void ns4168_power_off(const NS4168* handle);
