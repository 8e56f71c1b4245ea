/// Fault status of the core, and the flags of the two clock security systems.
#pragma once

#include <cstdint>

namespace platform::fault {

enum Cause : uint32_t {
    LazyStacking = 1 << 0,
    Stacking = 1 << 1,
    Unstacking = 1 << 2,
    DataAccess = 1 << 3,
    InstructionAccess = 1 << 4,
    ImpreciseData = 1 << 5,
    PreciseData = 1 << 6,
    InstructionBus = 1 << 7,
    DivisionByZero = 1 << 8,
    Unaligned = 1 << 9,
    StackOverflow = 1 << 10,
    NoCoprocessor = 1 << 11,
    InvalidPc = 1 << 12,
    InvalidState = 1 << 13,
    UndefinedInstruction = 1 << 14,
};

struct Status {
    /// A set of `Cause` bits.
    uint32_t causes = 0;
    bool address_valid = false;
    uint32_t address = 0;
};

/// What raised the fault exception that is being served.
Status status();

/// Gives MemManage, BusFault and UsageFault their own exceptions instead of HardFault.
void enable_handlers();
void disable_fpu_interrupts();

bool hse_failed();
void clear_hse_failure();
bool lse_failed();
bool lse_ready();
void set_lse_security(bool enabled);

} // namespace platform::fault
