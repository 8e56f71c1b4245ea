/// The processor core: the cost of accesses, the interrupt controller, the tick and the cycles.
#include "platform/cpu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/nvic.h"
#include "platform/systick.h"
#include "sim/core/host.h"
#include "sim/core/internal.h"
#include "sim/core/machine.h"
#include "sim/core/options.h"

namespace sim {
namespace {

namespace nvic = platform::nvic;

constexpr uint32_t kExceptionCount = nvic::exception_number(nvic::kLineCount);
constexpr uint32_t kFirstLine = nvic::exception_number(0);
constexpr uint32_t kPendSv = nvic::exception_number(nvic::kPendSv);
constexpr uint32_t kSysTick = nvic::exception_number(nvic::kSysTick);
constexpr uint32_t kLastFault = 6;

/// The level of code outside any exception, and that of the NMI and the faults.
constexpr int kThreadLevel = 16;
// Lower means more urgent. Being below 0, it passes the limit of 0 that primask sets, which even
// level 0 does not.
constexpr int kUnmaskableLevel = -1;

constexpr Time kPollCost = 25_ns;
constexpr Time kMaxPollCost = 1_ms;

/// One bit for each exception number.
struct Exceptions {
    std::array<uint64_t, (kExceptionCount + 63) / 64> words{};

    bool test(uint32_t number) const { return words[number / 64] >> number % 64 & 1; }

    void set(uint32_t number, bool value) {
        words[number / 64] &= ~(uint64_t{1} << number % 64);
        words[number / 64] |= uint64_t{value} << number % 64;
    }
};

/// An unbroken run of polls.
struct Spin {
    Time start = 0;
    unsigned polls = 0;
};

/// Everything that a reset clears.
struct Core {
    Exceptions pending;
    Exceptions enabled{{(uint64_t{1} << kFirstLine) - 1}};
    Exceptions line_high;
    std::array<uint8_t, kExceptionCount> levels{};

    bool primask = false;
    uint8_t base_priority = 0;
    uint32_t active = 0;
    int active_level = kThreadLevel;

    /// Open accesses. While there is one, model code is running.
    unsigned depth = 0;
    Spin spin;
    unsigned sleeps_since_unmasking = 0;

    uint32_t clock_mhz = 4;
    Time cycle_origin = 0;
    uint32_t cycles_at_origin = 0;

    Time tick_origin = 0;
    int64_t ticks_taken = 0;
};

constinit Core core;
const platform::VectorTable* vectors = nullptr;
bool stopping = false;

/// Started again only when the kernel takes its ticks, so a masked tick costs nothing.
Timer tick_timer{[] { core.pending.set(kSysTick, true); }};

int level_of(uint32_t number) {
    return number <= kLastFault ? kUnmaskableLevel : core.levels[number];
}

/// The most urgent pending exception below the level `limit`, or 0.
uint32_t most_urgent(int limit) {
    // The scan goes up through the numbers and, PendSV apart, replaces the best only for a
    // strictly lower level, so the lowest number wins a tie: of 20 and 30, both at level 3, 20
    // stays.
    uint32_t best = 0;
    for (uint32_t word = 0; word < core.pending.words.size(); ++word) {
        for (uint64_t bits = core.pending.words[word] & core.enabled.words[word]; bits;
             bits &= bits - 1) {
            const uint32_t number = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
            // PendSV comes last among its equals, after those that may want a switch too.
            if (level_of(number) < limit || (best == kPendSv && level_of(number) == limit)) {
                best = number;
                limit = level_of(number);
            }
        }
    }
    return best;
}

// Leaves out primask, which holds back serving but not waking. With base priority 5 in thread code
// the limit is 5, and levels 0 to 4 pass; a base priority of 0 masks nothing.
int unmasked_limit() {
    return std::min<int>(core.active_level, core.base_priority ? core.base_priority : kThreadLevel);
}

void serve(uint32_t number) {
    // A handler's polls form a run of their own. The interrupted run is kept on this fiber's stack
    // and goes on afterwards, even if another thread runs in between.
    const Spin interrupted_spin = std::exchange(core.spin, {});
    const uint32_t outer = std::exchange(core.active, number);
    const int outer_level = std::exchange(core.active_level, level_of(number));
    // Cleared before the handler runs, so that a request raised meanwhile survives as a new one.
    core.pending.set(number, false);

    vectors->exception(number);

    core.pending.set(number, core.pending.test(number) || core.line_high.test(number));
    core.active = outer;
    core.active_level = outer_level;
    // Switching waits until the active exception and its level are restored, since the next thread
    // shares `core` and would otherwise run as if inside PendSV. The call returns once this fiber
    // is resumed.
    if (number == kPendSv) fiber::switch_to_selected();
    core.spin = interrupted_spin;
}

void serve_pending() {
    for (;;) {
        if (stopping) fiber::leave();
        // Chosen afresh after each handler, which may have changed the masks or pended more. Under
        // primask the limit is 0, or -1 within a fault, where nothing else gets through.
        const uint32_t number =
            most_urgent(core.primask ? std::min(0, core.active_level) : unmasked_limit());
        if (number == 0) return;
        serve(number);
    }
}

/// Static constructors, and unit tests without a board, run with no firmware executing.
bool open_access() {
    return core.depth++ == 0 && vectors;
}

void spend(Time cost) {
    advance_to(now() + cost);
    host::keep_up();
}

void sleep_until_interrupt() {
    while (!stopping && most_urgent(unmasked_limit()) == 0) host::idle_until(next_event());
}

uint32_t cycles() {
    const auto elapsed = static_cast<uint64_t>(now() - core.cycle_origin);
    // Nanoseconds times MHz over 1000: 2500 ns at 4 MHz make 10 cycles. The sum wraps at 32 bits.
    return core.cycles_at_origin + static_cast<uint32_t>(elapsed * core.clock_mhz / 1000);
}

void schedule_tick(int64_t ticks_ahead) {
    tick_timer.start_at(core.tick_origin + (core.ticks_taken + ticks_ahead) * 1_ms);
}

uint32_t number_of(int line) {
    return nvic::exception_number(static_cast<nvic::Line>(line));
}

} // namespace

Access::Access(Time cost) {
    if (!open_access()) return;
    core.spin.polls = 0;
    spend(cost);
}

Access::Access(Polling) {
    if (!open_access()) return;
    if (core.spin.polls++ == 0) core.spin.start = now();
    // The first 64 polls cost 25 ns each. If nothing else took time, 1600 ns have gone by at the
    // 65th, and a 32nd of that is 50 ns; after 3.2 ms a poll skips 100 us unless an event is due
    // sooner.
    const Time skip =
        std::min({(now() - core.spin.start) / 32, kMaxPollCost, next_event() - now()});
    spend(std::max(kPollCost, core.spin.polls > 64 ? skip : 0));
}

Access::~Access() {
    if (--core.depth == 0 && vectors) serve_pending();
}

void execute(const platform::VectorTable& table) {
    vectors = &table;
    fiber::enter(table.reset);
    vectors = nullptr;
    tick_timer.stop();
    // A context abandoned by `fiber::leave` runs no destructors. A count left over would make
    // later accesses look nested, and they would no longer move time or serve interrupts.
    core.depth = 0;
}

void request_stop() {
    stopping = true;
}

bool stop_requested() {
    return stopping;
}

void clear_stop_request() {
    stopping = false;
}

void reset_cpu() {
    core = {};
}

bool cpu_halted() {
    // The first sleep with primask set returns at once. A second one without `enable_interrupts`
    // in between counts as a halt, which lasts until a stop request or a reset of `core`.
    return core.sleeps_since_unmasking > 1;
}

void pend_exception(uint32_t number) {
    core.pending.set(number, true);
}

void take_fault(cpu::Fault fault) {
    // The fault may have struck inside a model's access, as when the stack overflows there.
    // Serving it directly bypasses the pending bits, masks and levels.
    core.depth = 0;
    serve(static_cast<uint32_t>(fault));
}

void cpu::set_interrupt(int line, bool high) {
    const uint32_t number = number_of(line);
    // Tested against the old state, so this must precede the update below: a rise pends, but
    // setting a high line high again does not.
    if (high && !core.line_high.test(number)) core.pending.set(number, true);
    core.line_high.set(number, high);
}

void cpu::pend_interrupt(int line) {
    core.pending.set(number_of(line), true);
}

void cpu::set_clock(uint32_t hz) {
    // Banks the cycles at the old rate, so it must come before the origin and the rate change:
    // 1000 ns at 4 MHz and then 1000 ns at 48 MHz give 4 + 48 = 52.
    core.cycles_at_origin = cycles();
    core.cycle_origin = now();
    core.clock_mhz = hz / 1'000'000;
}

bool cpu::in_firmware() {
    return vectors && core.depth == 0 && fiber::inside();
}

} // namespace sim

using sim::core;

namespace platform::cpu {

uint32_t active_exception() {
    return core.active;
}

void disable_interrupts() {
    core.primask = true;
}

void enable_interrupts() {
    // Its destructor runs after primask is cleared and serves what was held back.
    const sim::Access access;
    core.primask = false;
    core.sleeps_since_unmasking = 0;
}

bool interrupts_disabled() {
    return core.primask;
}

uint8_t set_base_priority(uint8_t level) {
    // Masking lets nothing through, so only its undoing needs to look at time and interrupts.
    if (level != 0 && (core.base_priority == 0 || level <= core.base_priority)) {
        return std::exchange(core.base_priority, level);
    }
    const sim::Access access{250};
    return std::exchange(core.base_priority, level);
}

void request_context_switch() {
    core.pending.set(sim::kPendSv, true);
    if (core.base_priority == 0) sim::Access{};
}

void wait_for_interrupt() {
    const sim::Access access;
    if (core.primask) ++core.sleeps_since_unmasking;
    // Nothing that is pending will ever be served, so there is no point in waking for it.
    while (sim::cpu_halted() && !sim::stopping) sim::host::idle_until(sim::next_event());
    if (core.primask) return;
    sim::sleep_until_interrupt();
}

void memory_barrier() {}

void start_cycle_counter() {
    const sim::Access access;
    core.cycle_origin = sim::now();
    core.cycles_at_origin = 0;
}

uint32_t cycle_count() {
    const sim::Poll poll;
    return sim::cycles();
}

uint32_t core_clock_hz() {
    return core.clock_mhz * 1'000'000;
}

void account_cycles(uint32_t cycles) {
    const sim::Access access{sim::Time{cycles} * 1000 / core.clock_mhz};
}

// Caches, the debug port and the pull-downs change nothing that can be seen on this board.
void enable_flash_prefetch() {}
void set_instruction_cache(bool) {}
void set_low_power_debug(bool) {}
void set_dead_battery_pull_downs(bool) {}

void breakpoint() {}

void system_reset() {
    sim::machine::reset();
    sim::fiber::leave();
}

void enter_image(uint32_t address) {
    sim::note_jump(address);
    sim::fiber::leave();
}

} // namespace platform::cpu

namespace platform::nvic {

void enable(Line line) {
    const sim::Access access;
    core.enabled.set(exception_number(line), true);
}

void disable(Line line) {
    const sim::Access access;
    core.enabled.set(exception_number(line), false);
}

void clear_pending(Line line) {
    const sim::Access access;
    core.pending.set(exception_number(line), core.line_high.test(exception_number(line)));
}

void set_level(Line line, uint8_t level) {
    const sim::Access access;
    core.levels[exception_number(line)] = level;
}

} // namespace platform::nvic

namespace platform::systick {

using namespace sim::literals;

uint32_t start() {
    const sim::Access access;
    core.tick_origin = sim::now();
    core.ticks_taken = 0;
    sim::schedule_tick(1);
    return sim::options().first_tick;
}

void stop() {
    const sim::Access access;
    sim::tick_timer.stop();
    core.pending.set(sim::kSysTick, false);
}

uint32_t take_elapsed() {
    const sim::Access access;
    const int64_t total = (sim::now() - core.tick_origin) / 1_ms;
    // With 5 ticks taken and 8.4 ms gone since the origin, the total is 8, 3 have elapsed and the
    // next tick falls due at 9 ms.
    const int64_t elapsed = total - std::exchange(core.ticks_taken, total);
    core.pending.set(sim::kSysTick, false);
    sim::schedule_tick(1);
    return static_cast<uint32_t>(elapsed);
}

void sleep(uint32_t ticks) {
    const sim::Access access;
    if (ticks == UINT32_MAX) {
        sim::tick_timer.stop();
    } else {
        // Counted from the last tick taken, not from now: with 5 taken, a sleep of 10 ends 15 ms
        // after the origin. Another interrupt can end it sooner.
        sim::schedule_tick(ticks);
    }
    sim::sleep_until_interrupt();
}

} // namespace platform::systick
