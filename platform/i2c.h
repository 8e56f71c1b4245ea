/// The I2C controllers in master mode.
#pragma once

#include <cstdint>

namespace platform::i2c {

enum class Instance : uint8_t { I2c1 };

struct Config {
    uint32_t timing = 0; ///< Prescaler and SCL periods, as in the timing register.
    bool analog_filter = true;
    uint8_t digital_filter = 0;
    uint16_t own_address = 0;
    bool second_own_address = false;
    bool general_call = false;
    bool clock_stretching = true;
};

enum class Start : uint8_t { None, Write, Read, Read10BitHeaderOnly };

/// What follows the last byte of a chunk.
enum class End : uint8_t {
    AutoStop, ///< A STOP condition, then `kStop`.
    Software, ///< `kComplete`; the bus stays claimed for a repeated START.
    Reload,   ///< `kCompleteReload`; the next chunk continues without a START.
};

struct Chunk {
    uint16_t address; ///< A 7-bit address is shifted left by one.
    bool ten_bit;
    uint8_t count;
    End end;
    Start start;
};

enum Flag : uint32_t {
    kBusy = 1U << 0,
    kTxEmpty = 1U << 1,
    kRxFull = 1U << 2,
    kComplete = 1U << 3,
    kCompleteReload = 1U << 4,
    kStop = 1U << 5,
    kNack = 1U << 6, ///< The controller follows a NACK with a STOP of its own.
};

/// Applies the configuration and enables the controller.
void enable(Instance i2c, const Config& config);
void disable(Instance i2c);

void start(Instance i2c, const Chunk& chunk);
uint32_t flags(Instance i2c);
/// Clears `kStop` and `kNack`; the other flags follow the transfer.
void clear_flags(Instance i2c, uint32_t mask);

void write(Instance i2c, uint8_t byte);
uint8_t read(Instance i2c);

} // namespace platform::i2c
