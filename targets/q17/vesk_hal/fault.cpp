/*
 * Reports processor faults on the log and crashes, and reacts to the failure of either crystal.
 * The three processor handlers share one routine that prints the heading, the causes and the
 * address, then add their own hint. The crystal handlers return at once if their crystal has not
 * failed.
 */
#include "vesk_hal/fault.h"

#include <initializer_list>

#include "lib/vesk/check.h"
#include "lib/vesk/log.h"
#include "platform/fault.h"
#include "vesk_hal/cortex.h"

namespace fault = platform::fault;

namespace {

// Accesses through a null pointer to a struct or array land at a small offset, not at 0, so the
// whole first MiB counts as null.
constexpr uint32_t kNullRegionEnd = 0x100000;

struct CauseText {
    fault::Cause cause;
    const char* text;
};

/// In the order of printing. Each kind of fault reports only its own causes.
constexpr std::initializer_list<CauseText> kCauses{
    {fault::LazyStacking, " - lazy stacking for exception entry\r\n"},
    {fault::Stacking, " - stacking for exception entry\r\n"},
    {fault::Unstacking, " - unstacking for exception return\r\n"},
    {fault::DataAccess, " - data access violation\r\n"},
    {fault::InstructionAccess, " - instruction access violation\r\n"},
    {fault::ImpreciseData, " - imprecise data access\r\n"},
    {fault::PreciseData, " - precise data access\r\n"},
    {fault::InstructionBus, " - instruction\r\n"},
    {fault::DivisionByZero, " - division by zero\r\n"},
    {fault::Unaligned, " - unaligned access\r\n"},
    {fault::StackOverflow, " - stack overflow\r\n"},
    {fault::NoCoprocessor, " - no coprocessor\r\n"},
    {fault::InvalidPc, " - invalid PC\r\n"},
    {fault::InvalidState, " - invalid state\r\n"},
    {fault::UndefinedInstruction, " - undefined instruction\r\n"},
};

// Reads the status once and returns it, so the caller's hint rests on the same snapshot as the
// printed text. Several causes may print, one line each.
fault::Status print_status(const char* heading) {
    const fault::Status status = fault::status();
    vesk_log_puts(heading);
    for (const auto& [cause, text] : kCauses)
        if (status.causes & cause) vesk_log_puts(text);
    if (status.address_valid) {
        vesk_log_puts(" -- at 0x");
        vesk_log_puthex32(status.address);
        vesk_log_puts("\r\n");
    }
    return status;
}

/// The formatted log drops whatever comes from an interrupt, so the line is put together here.
void log_error(const char* text) {
    vesk_log_puts("\033[0;31m[E][VeskHalInterrupt] \033[0m");
    vesk_log_puts(text);
    vesk_log_puts("\r\n");
}

} // namespace

void vesk_hal_fault_mem_manage() {
    const fault::Status status = print_status("\r\n\033[0;31mMem fault:\r\n");
    if (status.address_valid) {
        // Address 0x14, a field behind a null pointer, is reported as null; 0x20000000 is reported
        // as an MPU fault.
        vesk_log_puts(status.address < kNullRegionEnd ? " -- NULL pointer dereference"
                                                      : " -- MPU fault, possibly stack overflow");
    }
    vesk_log_puts("\033[0m\r\n");
    vesk_crash("MemManage");
}

void vesk_hal_fault_bus() {
    const fault::Status status = print_status("\r\n\033[0;31mBus fault:\r\n");
    // Only address 0 itself counts as null here, unlike in the memory fault handler.
    if (status.address_valid && status.address == 0) vesk_log_puts(" -- NULL pointer dereference");
    vesk_log_puts("\033[0m\r\n");
    vesk_crash("BusFault");
}

void vesk_hal_fault_usage() {
    print_status("\r\n\033[0;31mUsage fault\r\n");
    vesk_log_puts("\033[0m");
    vesk_crash("UsageFault");
}

void vesk_hal_fault_hse_security() {
    if (!fault::hse_failed()) return;
    // Cleared before the reset.
    fault::clear_hse_failure();
    log_error("HSE CSS fired: resetting system");
    vesk_hal_cortex_system_reset();
}

void vesk_hal_fault_lse_security() {
    if (!fault::lse_failed()) return;
    // Detection is switched off first, then the oscillator is asked whether it still runs. If it
    // does, the alarm was passing and detection is armed again at the end; if not, the device
    // resets.
    fault::set_lse_security(false);
    if (!fault::lse_ready()) {
        log_error("LSE CSS fired: resetting system");
        vesk_hal_cortex_system_reset();
    }
    log_error("LSE CSS fired: but LSE is alive");
    fault::set_lse_security(true);
}
