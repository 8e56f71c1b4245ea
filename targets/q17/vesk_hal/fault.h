/// The handlers of processor faults and of crystal failures, for the interrupt dispatcher.
#pragma once

[[noreturn]] void vesk_hal_fault_mem_manage();
[[noreturn]] void vesk_hal_fault_bus();
[[noreturn]] void vesk_hal_fault_usage();

/// The NMI.
void vesk_hal_fault_hse_security();
/// The TAMP line.
void vesk_hal_fault_lse_security();
