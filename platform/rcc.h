/// Reset and clock control: oscillators, the PLL, clock selectors and the peripherals' bus clocks.
#pragma once

#include <cstdint>

namespace platform::rcc {

/// One pair of enable and reset registers, with a bit for each peripheral.
enum class Group : uint8_t { Ahb1, Ahb2First, Ahb3, Ahb2Second, Apb1First, Apb1Second, Apb2, Apb3 };
constexpr unsigned kGroupCount = 8;

uint32_t enable_bits(Group group);
void set_enable_bits(Group group, uint32_t bits);
uint32_t reset_bits(Group group);
void set_reset_bits(Group group, uint32_t bits);

enum class Oscillator : uint8_t { Msis, Msik, Hsi16, Hse, Lse, Pll1 };

void start(Oscillator oscillator);
bool is_ready(Oscillator oscillator);

enum class LseDrive : uint8_t { Low, MediumLow, MediumHigh, High };

void set_lse_drive(LseDrive drive);
/// Offers the LSE to peripherals outside the backup domain.
void enable_lse_system_clock();
void configure_msi(uint8_t range, uint8_t trim);

enum class PllInputRange : uint8_t { From4To8MHz, From8To16MHz };

/// An output runs at source / m * n / its own divider; a divider of 0 switches it off.
struct PllConfig {
    Oscillator source = Oscillator::Msis;
    PllInputRange input_range = PllInputRange::From4To8MHz;
    uint8_t m = 1;
    uint8_t m_boost = 0;
    uint16_t n = 1;
    uint8_t p = 0;
    uint8_t r = 0;
};

void configure_pll1(const PllConfig& config);
PllConfig pll1_config();

enum class Bus : uint8_t { Ahb, Apb1, Apb2, Apb3 };

void set_prescaler(Bus bus, uint16_t divider);
void select_system_clock(Oscillator source);
/// The source that the switch has reached.
Oscillator system_clock();

/// Peripherals that have a selector for their kernel clock.
enum class Kernel : uint8_t {
    Usart1,
    Usart2,
    Usart3,
    Uart4,
    Uart5,
    Usart6,
    I2c1,
    Sdmmc,
    Sai1,
    Rng,
    UsbPhy,
};
constexpr unsigned kKernelCount = 11;

enum class KernelSource : uint8_t { BusClock, SystemClock, Pll1P, Hse, Hsi48 };

void select_kernel_clock(Kernel peripheral, KernelSource source);
KernelSource kernel_clock(Kernel peripheral);

} // namespace platform::rcc
