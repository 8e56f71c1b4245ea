/// What the files of the simulator's core share among themselves.
#pragma once

#include <cstdint>

#include "platform/entry.h"
#include "platform/fault.h"
#include "sim/core/cpu.h"

namespace sim {

/// Runs the firmware from its reset vector until `request_stop` has taken effect.
void execute(const platform::VectorTable& vectors);
void request_stop();
bool stop_requested();
void clear_stop_request();

/// The firmware has stopped itself by entering another image.
void note_jump(uint32_t address);

void reset_cpu();
void reset_memory();
void add_backup_sram();
void add_fault_switches();

/// Whether the firmware sleeps for good, with interrupts disabled.
bool cpu_halted();

/// Serves a fault exception at once, on the current stack.
void take_fault(cpu::Fault fault);
void pend_exception(uint32_t number);
void reset_faults();
/// Turns the host's signals for bad accesses into the processor's faults.
void catch_host_faults();

void print_backtrace();

namespace fiber {

/// Leaves the host's stack for a new one, and returns when `leave` is called.
void enter(void (*entry)());
[[noreturn]] void leave();
/// False on the host's stack.
bool inside();

/// Continues in the context that the firmware has selected, if that is another one.
void switch_to_selected();

bool is_stack_guard(const void* address);

} // namespace fiber
} // namespace sim
