/// The SDMMC1 host controller: a command path, a data path with a FIFO, and a DMA engine of its
/// own.
///
/// Commands and transfers run in the background and report through status flags; a flag that is
/// enabled as an interrupt raises the SDMMC1 line until it is cleared.
#pragma once

#include <cstdint>

namespace platform::sdmmc {

enum Flag : uint32_t {
    CommandSent = 1U << 0, ///< A command that has no response is out.
    ResponseReceived = 1U << 1,
    ResponseCrcFailed = 1U << 2,
    ResponseTimeout = 1U << 3,
    DataEnd = 1U << 4,
    DataCrcFailed = 1U << 5,
    DataTimeout = 1U << 6,
    TxUnderrun = 1U << 7,
    RxOverrun = 1U << 8,
    DataAborted = 1U << 9,
    // These two follow the FIFO and cannot be cleared.
    RxFifoHalfFull = 1U << 10, ///< At least `kFifoHalfWords` can be read.
    RxFifoEmpty = 1U << 11,
};

constexpr uint32_t kCommandFlags =
    CommandSent | ResponseReceived | ResponseCrcFailed | ResponseTimeout;
constexpr uint32_t kDataErrorFlags = DataCrcFailed | DataTimeout | TxUnderrun | RxOverrun;
constexpr uint32_t kDataFlags = DataEnd | DataAborted | kDataErrorFlags;
constexpr unsigned kFifoHalfWords = 8;

struct BusConfig {
    uint32_t divider = 0; ///< The card clock is the kernel clock / (2 x divider); 0 passes it on.
    uint8_t width = 1;    ///< Data lines: 1, 4 or 8.
    bool power_save = false;
    bool flow_control = false; ///< Stops the card clock instead of overrunning the FIFO.
    bool high_speed = false;
    bool ddr = false;
};

enum class Response : uint8_t {
    None,
    Short,
    ShortWithoutCrc, ///< The card's operating conditions carry no valid checksum.
    Long,
};

/// What a command does to the data path.
enum class DataAction : uint8_t { None, Start, Abort };

struct Command {
    uint8_t index = 0;
    uint32_t argument = 0;
    Response response = Response::Short;
    DataAction data = DataAction::None;
};

enum class Direction : uint8_t { ToCard, FromCard };

struct DataConfig {
    uint32_t timeout_clocks = 0;
    uint32_t length = 0;     ///< Bytes; a multiple of the block size.
    uint32_t block_size = 0; ///< Bytes.
    Direction direction = Direction::FromCard;
};

void configure(const BusConfig& config);
void power_on();
bool is_powered();

void send_command(const Command& command);
/// Word 0 is a short response, or bits 127 to 96 of a long one.
uint32_t response(unsigned word);

/// Prepares the transfer that the next command with DataAction::Start carries out.
void configure_data(const DataConfig& config);
/// Stops a transfer on the host's side and empties the FIFO. The card is not told.
void reset_data();
/// The first byte on the wire is the lowest.
uint32_t read_fifo();
/// From now on data bypasses the FIFO. `buffer` must be aligned to 4 bytes.
void enable_dma(void* buffer);
void disable_dma();

uint32_t flags();
/// For each turn of a loop that waits for the controller. Free on silicon; a simulated clock skips
/// the turns that could see no change, a millisecond of them at most.
void pause();
void clear_flags(uint32_t mask);
/// Replaces the set of flags that raise the interrupt.
void set_interrupts(uint32_t mask);

} // namespace platform::sdmmc
