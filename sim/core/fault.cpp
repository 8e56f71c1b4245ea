/// Processor faults: caught from the host's signals, or injected.
#include "platform/fault.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/mpu.h"
#include "platform/nvic.h"
#include "sim/core/internal.h"
#include "sim/core/panel.h"

namespace sim {
namespace {

namespace fault = platform::fault;

constexpr uint32_t kNmi = 2;
constexpr int kTampLine = 4;
constexpr uint8_t kStackGuardRegion = 1;
// An access at a small offset from a null pointer still counts as a null access, here up to 1 MiB.
constexpr uintptr_t kNullRegionEnd = 0x100000;

struct Faults {
    fault::Status status;
    bool handlers_enabled = false;
    bool hse_failed = false;
    bool lse_failed = false;
    bool lse_stopped = false;
    uint32_t stack_guard = 0;
};

Faults faults;
bool debugger = false;
pid_t board_thread = 0;

cpu::Fault escalated(cpu::Fault fault) {
    // Until `enable_handlers` is called a fault arrives as Hard, while the status still names its
    // real cause.
    return faults.handlers_enabled ? fault : cpu::Fault::Hard;
}

std::pair<cpu::Fault, fault::Status> translate(int signal, const void* pointer) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    if (signal == SIGFPE) return {cpu::Fault::Usage, {fault::DivisionByZero}};
    if (signal == SIGILL) return {cpu::Fault::Usage, {fault::UndefinedInstruction}};
    // An overflow is reported at the guard address that the firmware set through
    // `mpu::set_region`, since the host's address would mean nothing to it.
    if (fiber::is_stack_guard(pointer)) {
        return {cpu::Fault::MemManage, {fault::DataAccess, true, faults.stack_guard}};
    }
    // Keeps the low 32 bits: 0x7f0012345678 is reported as 0x12345678.
    const auto device_address = static_cast<uint32_t>(address);
    if (address < kNullRegionEnd) {
        return {cpu::Fault::MemManage, {fault::DataAccess, true, device_address}};
    }
    return {cpu::Fault::Bus, {fault::PreciseData, true, device_address}};
}

/// Runs on a stack of its own. The firmware's handler ends in a reset or a halt, so a fault of
/// the firmware never returns from here.
void on_host_fault(int signal, siginfo_t* info, void*) {
    // An overflow counts as the firmware's even inside model code, which runs on the calling
    // fiber's stack.
    const bool overflow = signal == SIGSEGV && fiber::is_stack_guard(info->si_addr);
    if (gettid() == board_thread && (cpu::in_firmware() || overflow)) {
        const auto [fault, status] = translate(signal, info->si_addr);
        faults.status = status;
        take_fault(escalated(fault));
    }
    std::fprintf(stderr, "kelmo-sim: signal %d in the simulator itself\n", signal);
    // Set before the backtrace, so that a second fault in there ends the process instead of coming
    // back here. On return a hardware fault repeats and meets the default action too.
    std::signal(signal, SIG_DFL);
    print_backtrace();
}

} // namespace

void catch_host_faults() {
    // After an overflow the fiber's own stack has no room for a handler. The firmware's fault
    // handler runs on this stack as well.
    alignas(16) static std::byte stack[1 << 20];
    const stack_t alternate{.ss_sp = stack, .ss_flags = 0, .ss_size = sizeof stack};
    sigaltstack(&alternate, nullptr);
    // Both this and the alternate stack belong to the calling thread, so it must be the one that
    // runs the board.
    board_thread = gettid();

    struct sigaction action {};
    action.sa_sigaction = on_host_fault;
    // SA_NODEFER matters because a firmware fault leaves by a fiber switch, not by returning: the
    // signal would stay blocked, and the next such fault would kill the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

void reset_faults() {
    faults = {};
}

void add_fault_switches() {
    panel::add_switch("debugger", 0, 1, [](int64_t attached) { debugger = attached; });

    const auto raise = [](size_t choice) {
        if (choice == 0) cpu::inject_fault(cpu::Fault::Bus, {fault::ImpreciseData});
        if (choice == 1) cpu::fail_crystal(cpu::Crystal::Hse, true);
        if (choice == 2) cpu::fail_crystal(cpu::Crystal::Lse, true);
    };
    panel::add_choice("cpu_fault", {"bus", "hse", "lse"}, raise, 100_ms);
}

void cpu::inject_fault(Fault fault, const fault::Status& status) {
    faults.status = status;
    // Only pended here. There is a single status, so a later fault overwrites one that has not
    // been read yet.
    pend_exception(static_cast<uint32_t>(escalated(fault)));
}

void cpu::fail_crystal(Crystal crystal, bool stopped) {
    if (crystal == Crystal::Hse) {
        faults.hse_failed = true;
        // The NMI gets past primask, while kTampLine below is subject to its enable bit and the
        // masks.
        pend_exception(kNmi);
    } else {
        faults.lse_failed = true;
        faults.lse_stopped = stopped;
        pend_interrupt(kTampLine);
    }
}

} // namespace sim

using sim::faults;

bool platform::cpu::debugger_attached() {
    return sim::debugger;
}

namespace platform::fault {

Status status() {
    return faults.status;
}

void enable_handlers() {
    faults.handlers_enabled = true;
}

// The host's floating-point unit raises none.
void disable_fpu_interrupts() {}

bool hse_failed() {
    return faults.hse_failed;
}

void clear_hse_failure() {
    faults.hse_failed = false;
}

bool lse_failed() {
    return faults.lse_failed;
}

bool lse_ready() {
    return !faults.lse_stopped;
}

void set_lse_security(bool enabled) {
    // Switching the security off is what clears the failure; `lse_stopped` stays as it is, so
    // `lse_ready` remains false after a stop.
    if (!enabled) faults.lse_failed = false;
}

} // namespace platform::fault

/// The host's own page protection does the guarding: its lowest pages are unmapped, and each
/// fiber has a guard area. The stack guard's address is kept for the fault report.
namespace platform::mpu {

void set_attribute(uint8_t, uint8_t) {}

void set_region(uint8_t number, const Region& region) {
    if (number == sim::kStackGuardRegion) faults.stack_guard = region.base;
}

void set_enabled(bool) {}

} // namespace platform::mpu
