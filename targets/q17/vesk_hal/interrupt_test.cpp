/*
 * Raises simulated interrupts and faults and compares what the handlers leave behind. The first
 * test records the order of three timer routines in a shared string, which shows nesting, masking
 * and the clearing of a slot. The second injects faults and looks for the decoded text in the
 * crash report, then checks a crystal failure that is only logged.
 */
#include "vesk_hal/interrupt.h"

#include "tests/support/firmware_test.h"

namespace {

// Line numbers, not slot ids; they match the LPTIM entries of the name table.
constexpr int kLptim1 = 67, kLptim2 = 68, kLptim3 = 98;

// Each routine appends its own mark, so the string is the order of execution.
std::string order;

void raise(std::initializer_list<int> lines) {
    const sim::Access access;
    for (const int line : lines) sim::cpu::pend_interrupt(line);
}

} // namespace

FIRMWARE_TEST(Interrupt, RoutinesNestByPriorityAndOnlyTheMostUrgentIgnoreTheKernel) {
    vesk_hal_interrupt_set_isr_ex(
        VeskHalInterruptIdLPTIM1, VeskHalInterruptPriorityLow,
        [](void*) {
            order += '(';
            // LPTIM2 has priority Normal and this routine Low, so it preempts here and its mark
            // lands between the brackets.
            raise({kLptim2});
            order += ')';
        },
        nullptr);
    vesk_hal_interrupt_set_isr(
        VeskHalInterruptIdLPTIM2, [](void*) { order += 'n'; }, nullptr);
    vesk_hal_interrupt_set_isr_ex(
        VeskHalInterruptIdLPTIM3, VeskHalInterruptPriorityZoreZada, [](void*) { order += 'Z'; },
        nullptr);
    {
        // The section holds back Low and Normal but not ZoreZada, so Z comes before the bar. When
        // it ends, the more urgent LPTIM2 runs first and gives n, then LPTIM1 gives (n).
        const vesk::CriticalSection section;
        raise({kLptim1, kLptim2, kLptim3});
        order += '|';
    }
    // A null routine disables the line, so the raise that follows must add nothing to the string.
    vesk_hal_interrupt_set_isr(VeskHalInterruptIdLPTIM2, nullptr, nullptr);
    raise({kLptim2});
    EXPECT_EQ(order, "Z|n(n)");

    // LPTIM1 still has its routine, and filling an occupied slot is a crash.
    EXPECT_CRASH(vesk_hal_interrupt_set_isr(
                     VeskHalInterruptIdLPTIM1, [](void*) {}, nullptr),
                 "vesk_check failed");
}

FIRMWARE_TEST(Interrupt, FaultsAreDecodedBeforeTheCrashReport) {
    using namespace platform::fault;
    using sim::cpu::Fault;
    const struct {
        Fault fault;
        Status status;
        const char* report;
    } kCases[]{
        {Fault::Bus,
         {PreciseData | Stacking, true, 0x10},
         " - stacking for exception entry\r\n - precise data access\r\n -- at 0x10\r\n\033[0m"},
        {Fault::Bus, {0, true, 0}, " -- at 0x0\r\n -- NULL pointer dereference\033[0m\r\n"},
        {Fault::Usage, {DivisionByZero}, "Usage fault\r\n - division by zero\r\n\033[0m\r\n\033"},
        {Fault::Hard, {}, "[ISR HardFault] HardFault"},
    };
    for (const auto& c : kCases) {
        EXPECT_CRASH(const sim::Access access; sim::cpu::inject_fault(c.fault, c.status), c.report);
    }

    {
        const sim::Access access;
        sim::cpu::fail_crystal(sim::cpu::Crystal::Lse, false);
    }
    EXPECT_TRUE(test::contains(test::log(), "LSE CSS fired: but LSE is alive"));
}
