/*
 * Switches the clock and reset line of single peripherals through the RCC registers. A table built
 * at compile time maps each bus id to a register group and a bit. Enable, reset and disable all
 * pass through change_gate, which looks up the gate, checks the present state of an APB peripheral
 * and makes the change, all in one critical section. vesk_hal_bus_init_early has to run before the
 * first enable, as it creates the off and in reset state which that check demands.
 */
#include "vesk_hal/bus.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "lib/vesk/vesk.h"
#include "platform/rcc.h"

namespace {

namespace rcc = platform::rcc;
using rcc::Group;

struct Gate {
    Group group = Group::Ahb1;
    uint32_t mask = 0; ///< 0 for a group id, and for PKA and OTFDEC1, which this chip lacks.
};

// Indexed directly by VeskHalBus. Ids that no place call lists keep a mask of 0. As an example,
// VeskHalBusI2C1 becomes group Apb1First with mask 1 << 21 = 0x00200000.
constexpr auto vesk_hal_bus = [] {
    std::array<Gate, VeskHalBusMax> gates{};
    const auto place = [&](Group group, std::initializer_list<std::pair<VeskHalBus, int>> bits) {
        // The one is unsigned because several groups use bit 31, which gives 0x80000000.
        for (const auto& [bus, bit] : bits) gates[bus] = {group, uint32_t{1} << bit};
    };
    place(Group::Ahb1, {{VeskHalBusGPDMA1, 0},
                        {VeskHalBusCORDIC, 1},
                        {VeskHalBusFMAC, 2},
                        {VeskHalBusMDF1, 3},
                        {VeskHalBusFLASH, 8},
                        {VeskHalBusCRC, 12},
                        {VeskHalBusTSC, 16},
                        {VeskHalBusRAMCFG, 17},
                        {VeskHalBusDMA2D, 18},
                        {VeskHalBusGTZC1, 24},
                        {VeskHalBusBKPSRAM, 28},
                        {VeskHalBusICACHE1, 29},
                        {VeskHalBusDCACHE1, 30},
                        {VeskHalBusSRAM1, 31}});
    // OTG_HS and USBHS are two names for bit 14, so switching either of them switches both.
    place(Group::Ahb2First,
          {{VeskHalBusGPIOA, 0},   {VeskHalBusGPIOB, 1},     {VeskHalBusGPIOC, 2},
           {VeskHalBusGPIOD, 3},   {VeskHalBusGPIOE, 4},     {VeskHalBusGPIOF, 5},
           {VeskHalBusGPIOG, 6},   {VeskHalBusGPIOH, 7},     {VeskHalBusGPIOI, 8},
           {VeskHalBusGPIOJ, 9},   {VeskHalBusADC12, 10},    {VeskHalBusDCMI_PSSI, 12},
           {VeskHalBusOTG_HS, 14}, {VeskHalBusUSBHS, 14},    {VeskHalBusUSBPHY, 15},
           {VeskHalBusRNG, 18},    {VeskHalBusOCTOSPIM, 21}, {VeskHalBusSDMMC1, 27},
           {VeskHalBusSDMMC2, 28}, {VeskHalBusSRAM2, 30},    {VeskHalBusSRAM3, 31}});
    place(Group::Ahb3, {{VeskHalBusLPGPIO1, 0},
                        {VeskHalBusPWR, 2},
                        {VeskHalBusADC4, 5},
                        {VeskHalBusDAC1, 6},
                        {VeskHalBusLPDMA1, 9},
                        {VeskHalBusADF1, 10},
                        {VeskHalBusGTZC2, 12},
                        {VeskHalBusSRAM4, 31}});
    place(Group::Ahb2Second, {{VeskHalBusFSMC, 0},
                              {VeskHalBusOCTOSPI1, 4},
                              {VeskHalBusOCTOSPI2, 8},
                              {VeskHalBusHSPI1, 12},
                              {VeskHalBusSRAM5, 31}});
    place(Group::Apb1First, {{VeskHalBusTIM2, 0},
                             {VeskHalBusTIM3, 1},
                             {VeskHalBusTIM4, 2},
                             {VeskHalBusTIM5, 3},
                             {VeskHalBusTIM6, 4},
                             {VeskHalBusTIM7, 5},
                             {VeskHalBusWWDG, 11},
                             {VeskHalBusSPI2, 14},
                             {VeskHalBusUSART2, 17},
                             {VeskHalBusUSART3, 18},
                             {VeskHalBusUART4, 19},
                             {VeskHalBusUART5, 20},
                             {VeskHalBusI2C1, 21},
                             {VeskHalBusI2C2, 22},
                             {VeskHalBusCRS, 24},
                             {VeskHalBusUSART6, 25}});
    place(Group::Apb1Second, {{VeskHalBusI2C4, 1},
                              {VeskHalBusLPTIM2, 5},
                              {VeskHalBusFDCAN1, 9},
                              {VeskHalBusUCPD1, 23},
                              {VeskHalBusI2C5, 6},
                              {VeskHalBusI2C6, 7}});
    place(Group::Apb2, {{VeskHalBusTIM1, 11},
                        {VeskHalBusSPI1, 12},
                        {VeskHalBusTIM8, 13},
                        {VeskHalBusUSART1, 14},
                        {VeskHalBusTIM15, 16},
                        {VeskHalBusTIM16, 17},
                        {VeskHalBusTIM17, 18},
                        {VeskHalBusSAI1, 21},
                        {VeskHalBusSAI2, 22}});
    place(Group::Apb3, {{VeskHalBusSYSCFG, 1},
                        {VeskHalBusSPI3, 5},
                        {VeskHalBusLPUART1, 6},
                        {VeskHalBusI2C3, 7},
                        {VeskHalBusLPTIM1, 11},
                        {VeskHalBusLPTIM3, 12},
                        {VeskHalBusLPTIM4, 13},
                        {VeskHalBusOPAMP, 14},
                        {VeskHalBusCOMP, 15},
                        {VeskHalBusVREFBUF, 20},
                        {VeskHalBusRTCAPB, 21}});
    return gates;
}();

// The groups that are checked, and that the two early functions switch as a whole.
constexpr Group kApbGroups[] = {Group::Apb1First, Group::Apb1Second, Group::Apb2, Group::Apb3};

// A read followed by a write of the whole register. An interruption in between could lose another
// peripheral's bit, so the caller must be inside a critical section.
void set_clock(const Gate& gate, bool on) {
    const uint32_t others = rcc::enable_bits(gate.group) & ~gate.mask;
    rcc::set_enable_bits(gate.group, on ? others | gate.mask : others);
}

// Needs a critical section for the same reason as set_clock.
void set_reset(const Gate& gate, bool held) {
    const uint32_t others = rcc::reset_bits(gate.group) & ~gate.mask;
    rcc::set_reset_bits(gate.group, held ? others | gate.mask : others);
}

/// Runs `change` on the gate of `bus`, which on the APB must be in the state `running`.
template <typename Change>
void change_gate(VeskHalBus bus, bool running, Change change) {
    // Guards the table lookup, since VeskHalBusMax is one past the last entry.
    vesk_check(bus < VeskHalBusMax);
    const Gate& gate = vesk_hal_bus[bus];
    // Ids without a gate are accepted and do nothing, even those that belong to an APB group.
    if (gate.mask == 0) return;

    // Covers the check as well as the change. Otherwise two threads could both find a peripheral
    // off and both go on to enable it.
    const vesk::CriticalSection critical;
    // Relies on Group declaring its four APB values after all the AHB ones.
    if (gate.group >= Group::Apb1First) {
        const bool clocked = (rcc::enable_bits(gate.group) & gate.mask) != 0;
        const bool in_reset = (rcc::reset_bits(gate.group) & gate.mask) != 0;
        // For running = true the clock must be on and the reset released; for false, the clock off
        // and the reset held. A mixed state, such as clocked but still in reset, fails either way.
        vesk_check(clocked == running && in_reset != running);
    }
    change(gate);
}

} // namespace

// Writes whole registers, so bits without an entry in the table are affected too. AHB groups are
// left as they are.
void vesk_hal_bus_init_early() {
    const vesk::CriticalSection critical;
    for (const Group group : kApbGroups) {
        rcc::set_reset_bits(group, UINT32_MAX);
        rcc::set_enable_bits(group, 0);
    }
}

// Clocks come on before the resets are released, the same order as in vesk_hal_bus_enable.
// Afterwards the APB peripherals count as running, so enabling one would fail its check.
void vesk_hal_bus_deinit_early() {
    const vesk::CriticalSection critical;
    for (const Group group : kApbGroups) {
        rcc::set_enable_bits(group, UINT32_MAX);
        rcc::set_reset_bits(group, 0);
    }
}

// The clock starts while the peripheral is still held in reset, and the reset is released only
// once the clock has arrived.
void vesk_hal_bus_enable(VeskHalBus bus) {
    change_gate(bus, /*running=*/false, [](const Gate& gate) {
        set_clock(gate, true);
        // Reading back holds us until the clock has reached the peripheral.
        rcc::enable_bits(gate.group);
        set_reset(gate, false);
    });
}

// For an AHB peripheral no state is checked, so the pulse hits whoever else is using it.
void vesk_hal_bus_reset(VeskHalBus bus) {
    change_gate(bus, /*running=*/true, [](const Gate& gate) {
        set_reset(gate, true);
        set_reset(gate, false);
    });
}

// Leaves the clock off and the reset held, exactly the state that the next vesk_hal_bus_enable
// requires.
void vesk_hal_bus_disable(VeskHalBus bus) {
    change_gate(bus, /*running=*/true, [](const Gate& gate) {
        set_reset(gate, true);
        set_clock(gate, false);
    });
}

// Looks at the clock bit only, not at the reset line. It takes no critical section because it
// reads a single register, so the answer may be out of date by the time the caller uses it. Ids
// with a mask of 0 give false.
bool vesk_hal_bus_is_enabled(VeskHalBus bus) {
    vesk_check(bus < VeskHalBusMax);
    const Gate& gate = vesk_hal_bus[bus];
    return (rcc::enable_bits(gate.group) & gate.mask) != 0;
}
