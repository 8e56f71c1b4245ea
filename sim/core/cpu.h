/// The processor as the other models see it: bus accesses that cost time, and interrupt lines.
#pragma once

#include <cstdint>

#include "platform/fault.h"
#include "sim/core/clock.h"

namespace sim {

/// Opens every `platform` function that changes something or moves data:
///
///     void platform::spi::write(uint8_t byte) {
///         const sim::Access access;
///         sim::get<sim::Spi>().write(byte);
///     }
///
/// On entry it lets `cost` pass and fires the events that fall due. On exit it serves pending
/// interrupts, which may switch threads, or carries out a reset, which never returns; so declare
/// it before any other local.
class Access {
public:
    explicit Access(Time cost = 50_ns);
    ~Access();
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

protected:
    struct Polling {};
    explicit Access(Polling);
};

/// Takes the place of `Access` where a status flag or a counter is read. In an unbroken run of
/// polls each costs more than the last, though none reaches past the next event: a busy-wait
/// overshoots by about 3 % at most, and a long time-out costs next to no real time.
class Poll : Access {
public:
    Poll() : Access{Polling{}} {}
};

namespace cpu {

/// Drives a level-triggered line: it pends again for as long as it is high when its handler ends.
void set_interrupt(int line, bool high);
/// Latches one request on a line.
void pend_interrupt(int line);

/// The core clock, which the cycle counter follows. 4 MHz after a reset.
void set_clock(uint32_t hz);

/// True while firmware code runs, false inside a model and outside the firmware's threads.
bool in_firmware();

enum class Fault : uint32_t { Hard = 3, MemManage = 4, Bus = 5, Usage = 6 };
/// Raises a fault at the end of the current access.
void inject_fault(Fault fault, const platform::fault::Status& status);

enum class Crystal { Hse, Lse };
/// Trips a clock security system. `stopped` is false for a glitch that the crystal survives.
void fail_crystal(Crystal crystal, bool stopped);

} // namespace cpu
} // namespace sim
