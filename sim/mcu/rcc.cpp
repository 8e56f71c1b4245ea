/*
 * Holds the clock and reset registers and works out frequencies from them on demand, so no derived
 * clock is stored here. Peripherals ask whether they are clocked and at what rate, and leave
 * listeners that are called on reset. The platform functions change the registers. A new system
 * clock source or prescaler is also passed on to the processor, whose clock is the AHB clock.
 */
#include "sim/mcu/rcc.h"

#include <array>
#include <bitset>
#include <vector>

#include "sim/core/cpu.h"
#include "sim/core/part.h"

namespace sim {
namespace {

namespace port = platform::rcc;
using port::Group;
using port::Oscillator;

constexpr uint32_t kMsisHz = 4'000'000;
constexpr uint32_t kCrystalHz = 16'000'000;
constexpr uint32_t kHsi48Hz = 48'000'000;

// Where a peripheral is found in the registers. Its bit has the same place in the enable register
// and in the reset register of its group.
struct Gate {
    Group group;
    unsigned bit;
};

Gate gate_of(Peripheral peripheral) {
    switch (peripheral) {
    case Peripheral::OtgHs: return {Group::Ahb2First, 14};
    case Peripheral::Rng: return {Group::Ahb2First, 18};
    case Peripheral::Sdmmc1: return {Group::Ahb2First, 27};
    case Peripheral::Octospi1: return {Group::Ahb2Second, 4};
    case Peripheral::Tim5: return {Group::Apb1First, 3};
    case Peripheral::Spi2: return {Group::Apb1First, 14};
    case Peripheral::Usart2: return {Group::Apb1First, 17};
    case Peripheral::I2c1: return {Group::Apb1First, 21};
    case Peripheral::Usart6: return {Group::Apb1First, 25};
    case Peripheral::Ucpd1: return {Group::Apb1Second, 23};
    case Peripheral::Spi1: return {Group::Apb2, 12};
    case Peripheral::Tim8: return {Group::Apb2, 13};
    case Peripheral::Usart1: return {Group::Apb2, 14};
    case Peripheral::Sai1: return {Group::Apb2, 21};
    }
    // The switch names every `Peripheral`, so a new enumerator needs a case here, or reaching this
    // point is undefined behaviour.
    __builtin_unreachable();
}

template <class Enum>
constexpr size_t at(Enum value) {
    return static_cast<size_t>(value);
}

// The initial values are the state after a chip reset, because `on_stop` assigns a fresh object.
struct Registers {
    std::array<uint32_t, port::kGroupCount> enable{};
    std::array<uint32_t, port::kGroupCount> reset{};
    std::bitset<6> running{1U << at(Oscillator::Msis)};
    port::PllConfig pll1;
    Oscillator system = Oscillator::Msis;
    // Held as the dividers themselves, 1 meaning undivided. They are divided by directly, so 0
    // must not be stored.
    std::array<uint16_t, 4> prescalers{1, 1, 1, 1};
    std::array<port::KernelSource, port::kKernelCount> kernel{};

    // Gives 0 when the PLL is off or the output has no divider. A 16 MHz crystal with m = 4, n =
    // 80 and a divider of 2 gives 4 MHz, then 320 MHz, then 160 MHz. The division by m comes first
    // and drops any remainder.
    uint32_t pll_output_hz(uint8_t divider) const {
        if (!running[at(Oscillator::Pll1)] || divider == 0) return 0;
        return (pll1.source == Oscillator::Msis ? kMsisHz : kCrystalHz) / pll1.m * pll1.n / divider;
    }

    // A source other than PLL1 and MSIS counts as 16 MHz.
    uint32_t system_hz() const {
        if (system == Oscillator::Pll1) return pll_output_hz(pll1.r);
        return system == Oscillator::Msis ? kMsisHz : kCrystalHz;
    }

    uint32_t ahb_hz() const { return system_hz() / prescalers[at(port::Bus::Ahb)]; }
};

struct Rcc : Part {
    Registers registers;
    std::vector<std::pair<Gate, std::function<void()>>> reset_listeners;

    void on_stop(bool) override {
        // The registers are put back first, so listeners that ask for clocks see the state after
        // the reset.
        registers = {};
        for (const auto& [gate, listener] : reset_listeners) listener();
    }
};

Registers& registers() {
    return get<Rcc>().registers;
}

} // namespace

// The enable bit counts only while the reset bit is clear: I2C1, for instance, needs bit 21 set in
// one register and clear in the other.
bool is_clocked(Peripheral peripheral) {
    const auto [group, bit] = gate_of(peripheral);
    return ((registers().enable[at(group)] & ~registers().reset[at(group)]) >> bit & 1) != 0;
}

// Listeners are not removed again, so whatever they capture must live as long as the `Rcc` part.
// They run in the order in which they were added.
void on_peripheral_reset(Peripheral peripheral, std::function<void()> listener) {
    get<Rcc>().reset_listeners.emplace_back(gate_of(peripheral), std::move(listener));
}

uint32_t system_clock_hz() {
    return registers().system_hz();
}

uint32_t kernel_clock_hz(port::Kernel peripheral) {
    switch (registers().kernel[at(peripheral)]) {
    case port::KernelSource::BusClock: return registers().ahb_hz();
    case port::KernelSource::SystemClock: return registers().system_hz();
    case port::KernelSource::Pll1P: return registers().pll_output_hz(registers().pll1.p);
    // Only this source and the PLL are checked for running. Callers must be ready for a rate of 0.
    case port::KernelSource::Hse: return registers().running[at(Oscillator::Hse)] ? kCrystalHz : 0;
    case port::KernelSource::Hsi48: return kHsi48Hz;
    }
    return 0;
}

void add_rcc() {
    add<Rcc>();
}

} // namespace sim

namespace platform::rcc {

using sim::at;
using sim::registers;

uint32_t enable_bits(Group group) {
    return registers().enable[at(group)];
}

void set_enable_bits(Group group, uint32_t bits) {
    const sim::Access access;
    registers().enable[at(group)] = bits;
}

uint32_t reset_bits(Group group) {
    return registers().reset[at(group)];
}

void set_reset_bits(Group group, uint32_t bits) {
    const sim::Access access;
    // Only bits that go from 0 to 1 count: from 0b01 to 0b11 this gives 0b10. Holding a peripheral
    // in reset again, or releasing it, calls nobody. The new bits are stored before the listeners
    // run, so `is_clocked` is already false for them.
    const uint32_t newly_held = bits & ~std::exchange(registers().reset[at(group)], bits);
    for (const auto& [gate, listener] : sim::get<sim::Rcc>().reset_listeners) {
        if (gate.group == group && (newly_held >> gate.bit & 1)) listener();
    }
}

// The oscillator runs at once, with no start-up time, and goes on until the chip is reset.
void start(Oscillator oscillator) {
    const sim::Access access;
    registers().running.set(at(oscillator));
}

bool is_ready(Oscillator oscillator) {
    const sim::Poll poll;
    const auto& running = registers().running;
    // The PLL is ready only if its source runs too, so starting it alone leaves firmware waiting.
    const bool has_input = oscillator != Oscillator::Pll1 || running[at(registers().pll1.source)];
    return running[at(oscillator)] && has_input;
}

// Analog trims, and clocks from which no modelled peripheral runs: they cost a bus access, no more.

void set_lse_drive(LseDrive) {
    const sim::Access access;
}

void enable_lse_system_clock() {
    const sim::Access access;
}

void configure_msi(uint8_t, uint8_t) {
    const sim::Access access;
}

void configure_pll1(const PllConfig& config) {
    const sim::Access access;
    // Settings are ignored while the PLL runs, so it must be configured before it is started.
    if (!registers().running[at(Oscillator::Pll1)]) registers().pll1 = config;
}

PllConfig pll1_config() {
    return registers().pll1;
}

void set_prescaler(Bus bus, uint16_t divider) {
    const sim::Access access;
    registers().prescalers[at(bus)] = divider;
    // Done for any bus, though only the AHB divider changes the result.
    sim::cpu::set_clock(registers().ahb_hz());
}

void select_system_clock(Oscillator source) {
    const sim::Access access;
    // A switch to a source that is not running is ignored. Firmware can tell from
    // `system_clock()`, which goes on giving the old one.
    if (registers().running[at(source)]) registers().system = source;
    sim::cpu::set_clock(registers().ahb_hz());
}

Oscillator system_clock() {
    const sim::Poll poll;
    return registers().system;
}

void select_kernel_clock(Kernel peripheral, KernelSource source) {
    const sim::Access access;
    registers().kernel[at(peripheral)] = source;
}

KernelSource kernel_clock(Kernel peripheral) {
    return registers().kernel[at(peripheral)];
}

} // namespace platform::rcc
