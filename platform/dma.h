/// GPDMA1: sixteen channels, each moving one block between memory and a peripheral.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::dma {

using Channel = uint32_t;
constexpr Channel kChannelCount = 16;

enum class Direction : uint8_t { MemoryToPeripheral, PeripheralToMemory };
enum class Width : uint8_t { Byte, HalfWord, Word };
enum class Priority : uint8_t { Low, High };

struct Config {
    uint8_t request = 0; ///< The hardware request line, which also selects the data register.
    Direction direction = Direction::MemoryToPeripheral;
    Width width = Width::Byte;
    Priority priority = Priority::Low;
    uint8_t memory_burst = 1;
    bool circular = false; ///< Starts over at the end of the block instead of stopping.
    uint8_t trigger = 0;   ///< If not 0, the trigger input whose rising edge gates each burst.
};

/// Status bits; the same bits enable the channel's interrupt.
enum Flag : uint32_t {
    kComplete = 1U << 0,
    kHalfComplete = 1U << 1,
    kTransferError = 1U << 2,
    kLinkError = 1U << 3,
    kSettingError = 1U << 4,
    kSuspended = 1U << 5,
    kTriggerOverrun = 1U << 6,
};

/// Stops the channel and returns its configuration, flags and interrupt enables to zero.
void deinit(Channel channel);
void configure(Channel channel, const Config& config);

/// Set the block, in bytes. The memory must stay valid until the channel has stopped.
void set_source(Channel channel, const void* memory, size_t size);
void set_destination(Channel channel, void* memory, size_t size);

/// Starts at the beginning of the block. A channel that is not circular disables itself at the end.
void enable(Channel channel);
bool is_enabled(Channel channel);
/// Halts an enabled channel, which then reports `kSuspended`.
void suspend(Channel channel);
/// Abandons the transfer and disables the channel; configuration and interrupt enables stay.
void reset(Channel channel);
/// Bytes of the block that have not been moved yet.
size_t remaining(Channel channel);

uint32_t flags(Channel channel);
void clear_flags(Channel channel, uint32_t mask);

void enable_interrupts(Channel channel, uint32_t mask);
void disable_interrupts(Channel channel, uint32_t mask);
uint32_t enabled_interrupts(Channel channel);

} // namespace platform::dma
