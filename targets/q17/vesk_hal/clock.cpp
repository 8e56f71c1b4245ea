/*
 * Raises the system clock from its reset rate to full speed and answers frequency queries. Early
 * init only records the reset rate; full init readies the flash and the supply, starts the
 * crystals and the PLL, moves the system clock over and then records the new rate. That record is
 * a plain variable, not a reading of the hardware, so a query depends on which init has run.
 */
#include "vesk_hal/clock.h"

#include "lib/vesk/vesk.h"
#include "platform/flash.h"
#include "platform/pwr.h"
#include "platform/rcc.h"
#include "vesk_hal/bus.h"

namespace {

namespace rcc = platform::rcc;
using rcc::Oscillator;

constexpr char TAG[] = "VeskHalClock";

constexpr uint32_t kResetClockHz = 4'000'000;
constexpr uint32_t kFullClockHz = 160'000'000;
constexpr uint8_t kFlashWaitStates = 4;

// The 16 MHz crystal times ten, on both outputs.
constexpr rcc::PllConfig kPll1{
    .source = Oscillator::Hse,
    .input_range = rcc::PllInputRange::From8To16MHz,
    .m = 1,
    .m_boost = 0,
    .n = 10,
    .p = 1,
    .r = 1,
};

uint32_t system_clock_hz = 0;

void start_and_wait(Oscillator oscillator) {
    rcc::start(oscillator);
    while (!rcc::is_ready(oscillator)) {
    }
}

// Both steps must finish before the clock rises, as flash reads with too few wait states return
// wrong data. Each setting is polled until the hardware reports it.
void prepare_for_full_speed() {
    platform::pwr::mark_valid(platform::pwr::Supply::Io2);
    platform::flash::set_latency(kFlashWaitStates);
    while (platform::flash::latency() != kFlashWaitStates) {
    }
    platform::pwr::set_voltage_range(1);
    while (!platform::pwr::is_voltage_ready()) {
    }
}

void switch_to_pll() {
    // The supply cannot follow a step from 4 to 160 MHz, so the bus stops at half speed on the way.
    constexpr int kSettlingPasses = 81;
    rcc::set_prescaler(rcc::Bus::Ahb, 2);
    rcc::select_system_clock(Oscillator::Pll1);
    while (rcc::system_clock() != Oscillator::Pll1) {
    }
    // The empty asm statement keeps the compiler from dropping the loop, which lets the supply
    // settle at 80 MHz before the last step.
    for (int pass = 0; pass < kSettlingPasses; ++pass) asm volatile("");

    for (const auto bus : {rcc::Bus::Ahb, rcc::Bus::Apb1, rcc::Bus::Apb2, rcc::Bus::Apb3}) {
        rcc::set_prescaler(bus, 1);
    }
}

rcc::Kernel kernel_of(VeskHalClockHW hw) {
    switch (hw) {
    case VeskHalClockHwSdMmc12: return rcc::Kernel::Sdmmc;
    case VeskHalClockHwSAI1: return rcc::Kernel::Sai1;
    }
    // Reached only by a value outside the enum, for example from a cast.
    vesk_crash("Unknown hardware");
}

} // namespace

void vesk_hal_clock_init_early() {
    system_clock_hz = kResetClockHz;
}

void vesk_hal_clock_deinit_early() {}

void vesk_hal_clock_init() {
    vesk_hal_bus_enable(VeskHalBusSYSCFG);
    prepare_for_full_speed();

    start_and_wait(Oscillator::Hse);
    rcc::set_lse_drive(rcc::LseDrive::Low);
    rcc::enable_lse_system_clock();
    start_and_wait(Oscillator::Lse);
    // The PLL is fed by the crystal, so it is set up only once that is ready.
    rcc::configure_pll1(kPll1);
    start_and_wait(Oscillator::Pll1);

    switch_to_pll();
    system_clock_hz = kFullClockHz;

    start_and_wait(Oscillator::Hsi16);
    rcc::configure_msi(/*range=*/15, /*trim=*/16);
    start_and_wait(Oscillator::Msik);

    VESK_LOG_I(TAG, "Init OK");
}

uint32_t vesk_hal_clock_get_system_freq() {
    return system_clock_hz;
}

uint32_t vesk_hal_clock_get_freq(VeskHalClockHW hw) {
    vesk_check(rcc::kernel_clock(kernel_of(hw)) == rcc::KernelSource::Pll1P);
    // 16 MHz / 1 * 10 / 1 gives 160 MHz, so the constant is right only while the registers still
    // hold these factors. R is left out because it does not affect the P output.
    const rcc::PllConfig pll = rcc::pll1_config();
    vesk_check(pll.source == kPll1.source && pll.m == kPll1.m && pll.n == kPll1.n &&
               pll.p == kPll1.p);
    return kFullClockHz;
}
