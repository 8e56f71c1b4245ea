/// Block transfers by DMA. The interrupt routine ends a transfer; the caller waits for its event.

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <optional>

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/sdmmc/card.h"

namespace sdmmc {
namespace {

constexpr uint32_t kTransferDone = 1;
constexpr uint32_t kTransferError = 2;

enum class TransferState : uint8_t { Idle = 0, MultiBlock = 3, SingleBlock = 5 };

/// What the caller and the interrupt routine share.
struct SdMmcDmaContext {
    // Tells the interrupt routine how to end the running transfer. `Idle` means that nobody waits,
    // so it raises no event then.
    std::atomic<TransferState> state = TransferState::Idle;
    // Stored before the event is raised and read after it is taken; it counts only together with
    // `kTransferError`.
    std::atomic<Error> hal_error = 0;
    std::optional<vesk::EventFlag> event;
    std::atomic<uint32_t> event_flags = 0; ///< Carries the events when there is no `event`.
};

SdMmcDmaContext dma;

/// What tells a read from a write.
struct Operation {
    port::Direction direction;
    CommandIndex single_block;
    CommandIndex multiple_blocks;
    uint32_t fifo_error;
    const char* name;
    const char* command_name;
};

constexpr Operation kRead{port::Direction::FromCard, ReadSingleBlock,
                          ReadMultipleBlocks,        port::RxOverrun,
                          "sdmmc_read_blocks_dma",   "SDMMC_CmdReadSingle/MultiBlock"};
constexpr Operation kWrite{port::Direction::ToCard,  WriteSingleBlock,
                           WriteMultipleBlocks,      port::TxUnderrun,
                           "sdmmc_write_blocks_dma", "sdmmc_write_blocks_dma"};

// Runs before each transfer, so that a late event of an earlier one is not taken for the new
// one's.
void clear_events() {
    if (dma.event) dma.event->clear(kTransferDone | kTransferError);
    dma.event_flags = 0;
}

void raise_events(uint32_t events) {
    if (dma.event) {
        dma.event->set(events);
    } else {
        dma.event_flags |= events;
    }
}

/// Takes those of the events in `mask` that have come; none if the time ran out.
uint32_t vesk_hal_sdmmc_event_wait(uint32_t mask, uint32_t timeout_ms) {
    if (dma.event) return dma.event->wait(mask, VeskFlagWaitAny, timeout_ms);
    const PreciseTimer timer = precise_timer_create(timeout_ms * 1000);
    while (!(dma.event_flags & mask) && !precise_timer_is_expired(timer)) port::pause();
    // Clears the bits of `mask` and returns their old values in one atomic step. An event that
    // comes between the last look in the loop and this line still counts: with mask 3 and flags 1
    // the result is 1, and 0 stays behind.
    return dma.event_flags.fetch_and(~mask) & mask;
}

/// After this the controller neither interrupts nor touches memory.
void stop_data_path() {
    // Interrupts go first, so the routine cannot run against a half-stopped controller. The flags
    // go last, so that none raised on the way down survives into the next transfer.
    port::set_interrupts(0);
    port::disable_dma();
    port::reset_data();
    port::clear_flags(port::kCommandFlags | port::kDataFlags);
}

void sdmmc_irq_handler(void*) {
    // Read before `stop_data_path` clears them.
    const uint32_t flags = port::flags();
    Error error = data_errors(flags);
    if (!error && !(flags & port::DataEnd)) return;
    stop_data_path();
    // Taking the state and leaving `Idle` in one step lets a transfer raise its event at most
    // once.
    const TransferState state = dma.state.exchange(TransferState::Idle);
    if (error) {
        // An error stops the card whatever the block count was, and an error of the stop command
        // is added to the data error.
        error |= command(StopTransmission, 0, port::DataAction::Abort);
        port::clear_flags(port::DataAborted);
    } else if (state == TransferState::MultiBlock) {
        // A multi-block command runs on until the card is told to stop. If the stop fails, the
        // whole transfer counts as failed.
        error = command(StopTransmission);
    }
    if (state != TransferState::Idle) {
        // The waiter reads this as soon as the event wakes it, so it is stored first.
        dma.hal_error = error;
        raise_events(error ? kTransferError : kTransferDone);
    }
}

/// Holds the interrupt routine for one call, and leaves the controller quiet on every way out.
class TransferScope : vesk::Pinned {
public:
    TransferScope() {
        stop_data_path();
        vesk_hal_interrupt_set_isr(VeskHalInterruptIdSdMmc1, sdmmc_irq_handler, nullptr);
    }
    ~TransferScope() {
        // After a time-out the DMA may still be running; it has to stop before the caller gets its
        // buffer back.
        stop_data_path();
        vesk_hal_interrupt_set_isr(VeskHalInterruptIdSdMmc1, nullptr, nullptr);
        dma.state = TransferState::Idle;
    }
};

bool is_aligned(const void* buffer) {
    return reinterpret_cast<uintptr_t>(buffer) % 4 == 0;
}

Error start_dma(const Operation& operation, uint8_t* buffer, uint32_t block, uint32_t count) {
    // Holds for every call from `transfer`, which sends unaligned buffers through the bounce
    // buffer.
    vesk_check(is_aligned(buffer), "sdmmc_read_blocks_dma: data pointer is not aligned");
    const bool counts_blocks =
        card.info.type == VeskHalSdTypeHCXC || card.info.type == VeskHalSdTypeMMCHighCapacity;
    // High-capacity cards are addressed by block, the others by byte: block 3 goes out as 3, or as
    // three times the block size.
    const uint32_t address = counts_blocks ? block : block * VESK_HAL_SD_BLOCK_SIZE;

    clear_events();
    dma.hal_error = 0;
    dma.state = count > 1 ? TransferState::MultiBlock : TransferState::SingleBlock;
    port::configure_data({kDataTimeoutClocks, count * VESK_HAL_SD_BLOCK_SIZE,
                          VESK_HAL_SD_BLOCK_SIZE, operation.direction});
    port::enable_dma(buffer);
    const CommandIndex index = count > 1 ? operation.multiple_blocks : operation.single_block;
    // This command starts the data path, so the state, the data path and the DMA must be ready by
    // now. On failure the state stays set until the caller's `TransferScope` puts it back to
    // `Idle`.
    if (const Error error = command(index, address, port::DataAction::Start)) {
        return report_with_code(error, operation.command_name);
    }
    // Enabled only once the card has taken the command, so a refused command is reported by the
    // return value alone.
    port::set_interrupts(port::DataCrcFailed | port::DataTimeout | operation.fifo_error |
                         port::DataEnd);
    return 0;
}

// Uses up two arguments: the count, then the block.
#define BLOCKS "for %" PRIu32 " blocks at 0x%08" PRIx32

// Needs a live `TransferScope` in the caller, which installs the interrupt routine and cleans up
// after the early returns here. The time limit applies to the event and then again to the card, so
// one call can take about twice `timeout_ms`.
Error run_dma(const Operation& operation, uint8_t* buffer, uint32_t block, uint32_t count,
              uint32_t timeout_ms) {
    if (const Error error = start_dma(operation, buffer, block, count)) {
        VESK_LOG_E(TAG, "%s call failed " BLOCKS, operation.name, count, block);
        return error;
    }
    const uint32_t events = vesk_hal_sdmmc_event_wait(kTransferDone | kTransferError, timeout_ms);
    if (events == 0) {
        VESK_LOG_E(TAG, "DMA operation timeout " BLOCKS, count, block);
        return error_bit(VeskHalSdErrorTimeout);
    }
    if (events & kTransferError) {
        const Error error = dma.hal_error;
        VESK_LOG_E(TAG, "DMA operation error 0x%08" PRIx32 " " BLOCKS, error, count, block);
        return error;
    }
    const Error error = sdmmc_wait_for_transfer_state(timeout_ms * 1000);
    if (error) {
        VESK_LOG_E(TAG, "sdmmc_wait_for_transfer_state failed after DMA " BLOCKS ": %u", count,
                   block, unsigned{translate_sd_error(error)});
    }
    return error;
}

// Moves one block per transfer, since the bounce buffer holds just one, and each block gets the
// full time limit. When a block fails, those before it have already been moved.
Error run_through_bounce_buffer(const Operation& operation, uint8_t* buffer, uint32_t block,
                                uint32_t count, uint32_t timeout_ms) {
    alignas(4) uint8_t bounce[VESK_HAL_SD_BLOCK_SIZE];
    const TransferScope scope; // Ends before the buffer does.
    const bool writing = operation.direction == port::Direction::ToCard;
    for (; count > 0; --count, ++block, buffer += sizeof bounce) {
        if (writing) std::memcpy(bounce, buffer, sizeof bounce);
        if (const Error error = run_dma(operation, bounce, block, 1, timeout_ms)) return error;
        if (!writing) std::memcpy(buffer, bounce, sizeof bounce);
    }
    return 0;
}

VeskHalSdError transfer(const Operation& operation, uint8_t* buffer, uint32_t block, uint32_t count,
                        uint32_t timeout_ms) {
    if (count == 0) return VeskHalSdErrorNone;
    // The sum is made in 64 bits: in 32, block 0xFFFFFFFF plus count 2 would wrap to 1 and pass. A
    // transfer may end exactly with the last block.
    if (uint64_t{block} + count > card.info.logical_block_count) {
        VESK_LOG_E(TAG, "Address out of range");
        return VeskHalSdErrorParam;
    }
    Error error = 0;
    if (is_aligned(buffer)) {
        const TransferScope scope;
        error = run_dma(operation, buffer, block, count, timeout_ms);
    } else {
        error = run_through_bounce_buffer(operation, buffer, block, count, timeout_ms);
    }
    // A failed transfer, time-outs included, marks the card; the parameter error above does not.
    if (error) card.card_alive = false;
    return translate_sd_error(error);
}

} // namespace

void init_transfers(bool have_rtos) {
    // Without the RTOS `event` stays empty, which is what turns waiting and raising over to
    // `event_flags`.
    dma.event.reset();
    if (have_rtos) dma.event.emplace();
}

} // namespace sdmmc

// `address` is a block number, not a byte offset.
VeskHalSdError vesk_hal_sdmmc_read_blocks(uint8_t* buffer, uint32_t address, uint32_t count,
                                          uint32_t timeout_ms) {
    return sdmmc::transfer(sdmmc::kRead, buffer, address, count, timeout_ms);
}

VeskHalSdError vesk_hal_sdmmc_write_blocks(const uint8_t* buffer, uint32_t address, uint32_t count,
                                           uint32_t timeout_ms) {
    // The DMA engine has one address register for both directions; a write only reads through it.
    return sdmmc::transfer(sdmmc::kWrite, const_cast<uint8_t*>(buffer), address, count, timeout_ms);
}
