/// The USARTs and UARTs.
#pragma once

#include <cstdint>

namespace platform::usart {

enum class Instance : uint8_t { Usart1, Usart2, Usart3, Uart4, Uart5, Usart6 };
constexpr unsigned kInstanceCount = 6;

enum class Parity : uint8_t { None, Even, Odd };
enum class StopBits : uint8_t { Half, One, OneAndHalf, Two };
enum class AutoBaudMode : uint8_t { StartBit, FallingEdge, Frame0x7F, Frame0x55 };

struct Format {
    uint8_t data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
};

/// The three registers that set the bit rate.
struct BaudDivider {
    uint8_t prescaler_index = 0;
    bool oversample_by_8 = false;
    uint16_t divider = 0;
};

/// Switches of the control registers. Each change is one atomic read-modify-write.
enum Control : uint32_t {
    kEnable = 1U << 0,
    kTransmitter = 1U << 1,
    kReceiver = 1U << 2,
    kFifo = 1U << 3,
    kRtsFlowControl = 1U << 4,
    kCtsFlowControl = 1U << 5,
    kRxInterrupt = 1U << 6,     ///< While a byte waits.
    kErrorInterrupt = 1U << 7,  ///< On a frame, noise or overrun error.
    kParityInterrupt = 1U << 8, ///< On a parity error.
    kTxDma = 1U << 9,
    kRxDma = 1U << 10,
};

enum Flag : uint32_t {
    kTxRoom = 1U << 0,
    kTxEmpty = 1U << 1,
    kRxWaiting = 1U << 2,
    kTransmitterOn = 1U << 3,
    kReceiverOn = 1U << 4,
    kFrameError = 1U << 5,
    kNoiseError = 1U << 6,
    kParityError = 1U << 7,
    kOverrunError = 1U << 8,
    kAutoBaudDone = 1U << 9,
    kAutoBaudError = 1U << 10,
};

void set_control(Instance port, uint32_t mask, bool on);
uint32_t control(Instance port);

void set_format(Instance port, const Format& format);
void set_baud_divider(Instance port, const BaudDivider& divider);
BaudDivider baud_divider(Instance port);
/// Measures the next character received and rewrites the divider to match.
void start_auto_baud(Instance port, AutoBaudMode mode);

/// Those flags of `mask` that are set.
uint32_t flags(Instance port, uint32_t mask);
/// Clears error flags; the others follow the FIFOs.
void clear_flags(Instance port, uint32_t mask);

void write(Instance port, uint8_t byte);
uint8_t read(Instance port);
void flush_tx(Instance port);
void flush_rx(Instance port);

} // namespace platform::usart
