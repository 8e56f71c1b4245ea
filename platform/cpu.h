/// The processor core: interrupt masks, the cycle counter, reset and hand-over to other images.
#pragma once

#include <array>
#include <cstdint>

namespace platform::cpu {

/// The exception being served (interrupt line + 16), or 0 in thread mode.
uint32_t active_exception();

/// The global interrupt mask (PRIMASK).
void disable_interrupts();
void enable_interrupts();
bool interrupts_disabled();

/// Holds back interrupts of `level` and less urgent ones (BASEPRI); 0 holds back none. Returns
/// the previous level. Whatever the new level lets through is served before the call returns.
uint8_t set_base_priority(uint8_t level);

/// Pends PendSV, which runs once nothing masks it and no other exception is active.
void request_context_switch();

void wait_for_interrupt();
void memory_barrier();

/// Enables tracing and starts the cycle counter from 0.
void start_cycle_counter();
uint32_t cycle_count();
uint32_t core_clock_hz();

/// Declares `cycles` of pure computation. Free on silicon; a simulated clock, which sees only
/// peripheral accesses, needs it from code that may compute for ever, such as a script engine.
void account_cycles(uint32_t cycles);

void enable_flash_prefetch();
/// Enables the instruction cache in one-way mode, or invalidates and disables it.
void set_instruction_cache(bool enabled);

bool debugger_attached();
/// Keeps the debug interface alive in the Stop and Standby modes.
void set_low_power_debug(bool enabled);
void breakpoint();

/// r0 to r11, then lr.
using Registers = std::array<uint32_t, 13>;
/// Takes the registers as they were when the calling function was entered.
void save_registers(Registers& registers);
void restore_registers(const Registers& registers);

/// Connects or lifts the Type-C dead-battery pull-downs.
void set_dead_battery_pull_downs(bool enabled);

[[noreturn]] void system_reset();

/// Moves the vector table to `address` and enters that image on its own main stack.
void enter_image(uint32_t address);

} // namespace platform::cpu
