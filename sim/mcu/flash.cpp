/*
 * Simulates the flash registers, the one-time-programmable area and the option bytes. Registers
 * fall back to their defaults at a reset, while the OTP cells and the identity sit in persistent
 * memories. To program, the firmware opens the control lock, switches programming on and writes
 * four words in a row; the fourth one stores them all. No event ends an operation: flags()
 * compares the clock with `busy_until`. The panel can inject a busy or a failing flash.
 */
#include "sim/mcu/flash.h"

#include <algorithm>
#include <cstring>

#include "platform/flash.h"
#include "sim/core/cpu.h"
#include "sim/core/machine.h"
#include "sim/core/panel.h"
#include "sim/core/part.h"
#include "sim/core/random.h"
#include "sim/core/state_folder.h"

namespace sim {
namespace {

namespace port = platform::flash;

constexpr uint32_t kOtpAddress = 0x0BFA0000;
constexpr size_t kOtpSize = 512;
constexpr std::byte kErased{0xFF};
constexpr uint32_t kPa15PullUp = 1U << 28;

constexpr Time kQuadWordTime = 120_us;
constexpr Time kOptionTime = 2_ms;

/// By `port::Lock`.
constexpr uint64_t kKeys[] = {0x45670123'CDEF89AB, 0x08192A3B'4C5D6E7F};

// Laid over the bytes of "mcu.bin", so the order and size of the fields are the file's format.
struct Identity {
    std::array<uint8_t, 12> unique_id;
    uint32_t size_kb;
    uint32_t options;
};

void manufacture(std::span<std::byte> file) {
    Identity identity{.unique_id = {}, .size_kb = 4096, .options = 0};
    random_fill(std::as_writable_bytes(std::span{identity.unique_id}));
    std::memcpy(file.data(), &identity, sizeof identity);
}

struct Flash : Part {
    // In the order of the panel's choices, whose index is cast to this type.
    enum class Fault { None, Busy, ProgrammingError };

    struct Registers {
        uint8_t latency = 0;
        std::array<bool, 2> open{};
        uint64_t last_keys = 0;
        uint32_t flags = 0;
        Time busy_until = 0;
        bool programming = false;
        bool burst = false;
        uint32_t options = 0;
        uint32_t address = 0;
        std::array<uint32_t, 4> words{};
        size_t word_count = 0;
    };

    PersistentMemory otp{"otp.bin", kOtpSize, [](std::span<std::byte> file) {
                             std::fill(file.begin(), file.end(), kErased);
                         }};
    PersistentMemory identity_file{"mcu.bin", sizeof(Identity), manufacture};
    // Must be declared after `identity_file`, because members are initialised in order of
    // declaration.
    Identity& identity = identity_file.as<Identity>();
    Registers registers;
    Fault fault = Fault::None;

    Flash() {
        panel::add_choice("flash", {"ok", "busy", "error"},
                          [this](size_t choice) { fault = static_cast<Fault>(choice); });
        // Changes the stored options only. The register shows the new value after the next reset.
        panel::add_switch("pa15_pull_up", 0, 1, [this](int64_t on) {
            identity.options =
                on ? identity.options | kPa15PullUp : identity.options & ~kPa15PullUp;
        });
    }

    // Every other register takes its default: both locks close, and words collected so far are
    // dropped.
    void on_reset(Reset) override { registers = {.options = identity.options}; }

    bool is_open(port::Lock lock) const { return registers.open[static_cast<size_t>(lock)]; }

    // Four words must come in rising order from a multiple of 16: after 0x0BFA0010 the next
    // address is 0x0BFA0014. A word that breaks the rules also discards those before it.
    void write_word(uint32_t address, uint32_t word) {
        Registers& r = registers;
        if (r.word_count == 0) r.address = address;
        if (!is_open(port::Lock::Control) || !r.programming) return fail(port::kSequenceError);
        if (r.address % sizeof r.words != 0 || address != r.address + r.word_count * sizeof word) {
            return fail(port::kAlignmentError);
        }
        r.words[r.word_count++] = word;
        if (r.word_count == r.words.size()) program();
    }

    void program() {
        // An address below the area wraps round to a huge offset, so one comparison covers both
        // ends: 0x0BF9FFF0 gives 0xFFFFFFF0.
        const uint32_t offset = registers.address - kOtpAddress;
        if (offset >= kOtpSize) return fail(port::kWriteProtectionError);
        const auto cells = otp.bytes().subspan(offset, sizeof registers.words);
        const bool erased =
            std::all_of(cells.begin(), cells.end(), [](std::byte b) { return b == kErased; });
        // All 16 cells must still be erased, so a second write to the same place fails even with
        // equal data.
        if (!erased || fault == Fault::ProgrammingError) return fail(port::kProgrammingError);

        std::memcpy(cells.data(), registers.words.data(), cells.size());
        registers.word_count = 0;
        registers.busy_until = now() + kQuadWordTime;
        registers.flags |= port::kEndOfOperation;
    }

    // The error bit stays until clear_flags() takes it away; the next word starts a new group.
    void fail(uint32_t error) {
        registers.flags |= error;
        registers.word_count = 0;
    }
};

Flash& flash() {
    return get<Flash>();
}

} // namespace

void add_flash() {
    add<Flash>();
}

} // namespace sim

namespace platform::flash {

using sim::flash;

void set_latency(uint8_t wait_states) {
    const sim::Access access;
    flash().registers.latency = wait_states;
}

uint8_t latency() {
    const sim::Poll poll;
    return flash().registers.latency;
}

std::array<uint8_t, 12> unique_id() {
    return flash().identity.unique_id;
}

uint16_t size_kb() {
    return static_cast<uint16_t>(flash().identity.size_kb);
}

std::span<const uint8_t> otp() {
    return flash().otp.as<std::array<uint8_t, sim::kOtpSize>>();
}

bool is_locked(Lock lock) {
    return !flash().is_open(lock);
}

void write_key(Lock lock, uint32_t key) {
    const sim::Access access;
    auto& registers = flash().registers;
    // Holds the last two keys, the older in the upper half, so they must arrive in order and back
    // to back. Both locks share this history: a key written to the other lock in between breaks
    // the sequence.
    registers.last_keys = registers.last_keys << 32 | key;
    const auto which = static_cast<size_t>(lock);
    if (registers.last_keys == sim::kKeys[which]) registers.open[which] = true;
}

void lock() {
    const sim::Access access;
    flash().registers.open = {};
}

// kBusy and kWaitingForData are worked out at each call and not stored, so clear_flags() cannot
// remove them. The second one shows while one to three words are waiting.
uint32_t flags() {
    const sim::Poll poll;
    const auto& registers = flash().registers;
    uint32_t flags = registers.flags;
    if (sim::now() < registers.busy_until || flash().fault == sim::Flash::Fault::Busy) {
        flags |= kBusy;
    }
    if (registers.word_count > 0) flags |= kWaitingForData;
    return flags;
}

void clear_flags(uint32_t mask) {
    const sim::Access access;
    flash().registers.flags &= ~mask;
}

void set_programming(bool on) {
    const sim::Access access;
    flash().registers.programming = on;
}

void set_burst(bool on) {
    const sim::Access access;
    flash().registers.burst = on;
}

void write_word(uint32_t address, uint32_t word) {
    const sim::Access access;
    flash().write_word(address, word);
}

uint32_t options() {
    return flash().registers.options;
}

// Reaches the register only; a reset before start_option_programming() loses the value.
void set_options(uint32_t value) {
    const sim::Access access;
    if (!is_locked(Lock::Options)) flash().registers.options = value;
}

void start_option_programming() {
    const sim::Access access;
    if (is_locked(Lock::Options) || flash().fault == sim::Flash::Fault::ProgrammingError) {
        return flash().fail(kOptionWriteError);
    }
    flash().identity.options = flash().registers.options;
    flash().registers.busy_until = sim::now() + sim::kOptionTime;
}

void reload_options() {
    const sim::Access access;
    // The reset does the reloading: on_reset() copies the stored options into the register.
    if (!is_locked(Lock::Options)) sim::machine::reset();
}

} // namespace platform::flash
