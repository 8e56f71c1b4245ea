/// The crash report. It runs with interrupts disabled, in any state, and allocates nothing.
#include "lib/vesk/board.h"
#include "lib/vesk/internal.h"
#include "platform/memory.h"

namespace cpu = platform::cpu;

namespace {

// Statics, so that a debugger finds them.
const char* crash_message = nullptr;
cpu::Registers crash_registers;

const char* text_of(const void* message) {
    static constexpr std::array kStandard{"Fatal Error", "vesk_assert failed", "vesk_check failed"};
    const auto code = reinterpret_cast<uintptr_t>(message);
    return code < kStandard.size() ? kStandard[code] : static_cast<const char*>(message);
}

void print_origin() {
    if (const uint32_t exception = cpu::active_exception()) {
        vesk_log_puts("[ISR ");
        if (const char* const name = vesk::board::interrupt_name(exception)) {
            vesk_log_puts(name);
        } else {
            vesk_log_putu32(exception);
        }
        vesk_log_puts("] ");
    } else if (const kernel::Task* const task = kernel::current()) {
        vesk_log_puts("[");
        vesk_log_puts(task->name);
        vesk_log_puts("] ");
    } else {
        vesk_log_puts("[main] ");
    }
}

void print_registers() {
    for (uint32_t n = 0; n + 1 < crash_registers.size(); ++n) {
        vesk_log_puts("\r\n\tr");
        vesk_log_putu32(n);
        vesk_log_puts(" : ");
        vesk_log_puthex32(crash_registers[n]);
    }
    vesk_log_puts("\r\n\tlr : ");
    vesk_log_puthex32(crash_registers.back());
}

void print_figure(const char* label, size_t value) {
    vesk_log_puts(label);
    vesk_log_putu32(static_cast<uint32_t>(value));
}

void print_memory() {
    if (!vesk::in_interrupt()) {
        print_figure("\r\n\tstack watermark: ", vesk_thread_get_stack_space(kernel::current()));
    }
    print_figure("\r\n\t     heap total: ", memmgr_get_total_heap());
    print_figure("\r\n\t      heap free: ", memmgr_get_free_heap());
    print_figure("\r\n\t heap watermark: ", memmgr_get_minimum_free_heap());
    vesk_log_puts("\r\n\n");
}

[[noreturn]] void reboot() {
    // A text in RAM will be gone after the reset.
    const uint32_t address = platform::memory::address_of(crash_message);
    vesk::board::set_fault_data(vesk::board::in_flash(address)
                                    ? address
                                    : platform::memory::address_of("Check serial logs"));
    vesk_log_puts("\r\nRebooting system.\r\n");
    vesk_log_puts("\033[0m\r\n");
    vesk::board::reset();
}

[[noreturn]] void halt(bool debugger) {
    vesk_log_puts("\r\nSystem halted. Connect debugger for more info\r\n");
    vesk_log_puts("\033[0m\r\n");
    vesk::board::debug_enable();
    cpu::restore_registers(crash_registers);
    for (;;) {
        if (debugger) cpu::breakpoint();
        cpu::wait_for_interrupt();
    }
}

} // namespace

void __vesk_crash_implementation(const void* message) {
    cpu::disable_interrupts();

    // A log output that fails while it carries the report must not start another one.
    if (!crash_message) {
        cpu::save_registers(crash_registers);
        crash_message = text_of(message);
        vesk_log_puts("\r\n\033[0;31m[CRASH]");
        print_origin();
        vesk_log_puts(crash_message);
        print_registers();
        print_memory();

        const bool debugger = cpu::debugger_attached();
        if (vesk_crash_handler(debugger)) reboot();
        halt(debugger);
    }
    vesk::board::reset();
}
