/// The flash interface: wait states, option bytes, and programming in quad words.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::flash {

void set_latency(uint8_t wait_states);
uint8_t latency();

/// The 96-bit unique id, as its bytes lie in memory.
std::array<uint8_t, 12> unique_id();
/// The size register, in kilobytes.
uint16_t size_kb();
/// The 512 bytes of the one-time-programmable area.
std::span<const uint8_t> otp();

enum class Lock : uint8_t { Control, Options };

bool is_locked(Lock lock);
/// Two right keys in a row open a lock.
void write_key(Lock lock, uint32_t key);
/// Closes both locks.
void lock();

enum Flag : uint32_t {
    kBusy = 1U << 0,
    kWaitingForData = 1U << 1,
    kEndOfOperation = 1U << 2,
    kOperationError = 1U << 3,
    kProgrammingError = 1U << 4,
    kWriteProtectionError = 1U << 5,
    kAlignmentError = 1U << 6,
    kSizeError = 1U << 7,
    kSequenceError = 1U << 8,
    kOptionWriteError = 1U << 9,
};

uint32_t flags();
void clear_flags(uint32_t mask);

void set_programming(bool on);
void set_burst(bool on);
/// Programming starts with the fourth word of an aligned quad word.
void write_word(uint32_t address, uint32_t word);

uint32_t options();
void set_options(uint32_t value);
void start_option_programming();
/// Loads the option bytes afresh, which resets the microcontroller.
void reload_options();

} // namespace platform::flash
