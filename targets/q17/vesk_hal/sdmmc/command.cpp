/*
 * Sends one command at a time by polling the controller, and turns what comes back into a set of
 * error bits. Every command goes through exchange(), which waits for the controller's command
 * flags; command() then checks the card status, and read_register() copies out a long response.
 * read_through_fifo() arms the data path, starts it with a command, empties the FIFO by hand and
 * resets the path. An answer stays in the response registers until the next command, so callers
 * must read it before that.
 */
#include "vesk_hal/sdmmc/command.h"

#include <bit>

#include "lib/toolbox/timers.h"

namespace sdmmc {
namespace {

struct ErrorSource {
    uint32_t mask;
    VeskHalSdError error;
};

/// Bits of the card status, the most telling first.
constexpr ErrorSource kStatusErrors[] = {
    {1U << 31, VeskHalSdErrorAddrOutOfRange},
    {1U << 30, VeskHalSdErrorAddrMisaligned},
    {1U << 29, VeskHalSdErrorBlockLenErr},
    {1U << 28, VeskHalSdErrorEraseSeqErr},
    {1U << 27, VeskHalSdErrorBadEraseParam},
    {1U << 26, VeskHalSdErrorWriteProtViolation},
    {1U << 24, VeskHalSdErrorLockUnlockFailed},
    {1U << 23, VeskHalSdErrorComCrcFailed},
    {1U << 22, VeskHalSdErrorIllegalCmd},
    {1U << 21, VeskHalSdErrorCardEccFailed},
    {1U << 20, VeskHalSdErrorCcErr},
    {1U << 18, VeskHalSdErrorStreamReadUnderrun},
    {1U << 17, VeskHalSdErrorStreamWriteOverrun},
    {1U << 16, VeskHalSdErrorCidCsdOverwrite},
    {1U << 15, VeskHalSdErrorWpEraseSkip},
    {1U << 14, VeskHalSdErrorCardEccDisabled},
    {1U << 13, VeskHalSdErrorEraseReset},
    {1U << 3, VeskHalSdErrorAkeSeqErr},
    {1U << 19, VeskHalSdErrorGeneralUnknownErr},
};

constexpr ErrorSource kDataPathErrors[] = {
    {port::DataCrcFailed, VeskHalSdErrorDataCrcFail},
    {port::DataTimeout, VeskHalSdErrorDataTimeout},
    {port::TxUnderrun, VeskHalSdErrorTxUnderrun},
    {port::RxOverrun, VeskHalSdErrorRxOverrun},
};

/// Moves `words` from the FIFO to the front of `block`, and answers what is left of that.
std::span<uint8_t> drain_fifo(std::span<uint8_t> block, unsigned words) {
    // Stops at whichever limit comes first. Each word fills four bytes, so the block's length has
    // to be a multiple of 4.
    for (; words > 0 && !block.empty(); --words, block = block.subspan(4)) {
        const uint32_t word = port::read_fifo();
        for (unsigned byte = 0; byte < 4; ++byte) {
            // Lowest byte first: the word 0x44332211 is stored as 11 22 33 44.
            block[byte] = static_cast<uint8_t>(word >> 8 * byte);
        }
    }
    return block;
}

Error receive_through_fifo(std::span<uint8_t> block) {
    const PreciseTimer timer = precise_timer_create(kStepTimeoutUs);
    while (!precise_timer_is_expired(timer)) {
        const uint32_t flags = port::flags();
        if (const Error error = data_errors(flags)) return error;
        // A full block is not yet success: errors still count until DataEnd arrives.
        if (block.empty()) {
            if (flags & port::DataEnd) return 0;
        } else if (flags & port::RxFifoHalfFull) {
            block = drain_fifo(block, port::kFifoHalfWords);
        } else if (!(flags & port::RxFifoEmpty)) {
            // The end of a block may be too short to fill half the FIFO, so it is taken word by
            // word.
            block = drain_fifo(block, 1);
        }
    }
    return error_bit(VeskHalSdErrorTimeout);
}

} // namespace

// Undoes error_bit(). DataCrcFail needs its own line because it sits on bit 1, its regular bit 2
// being the command timeout. For the rest the code is the bit number less one: bit 25 gives 24.
VeskHalSdError translate_sd_error(Error error) {
    if (error == 0) return VeskHalSdErrorNone;
    if (error == error_bit(VeskHalSdErrorDataCrcFail)) return VeskHalSdErrorDataCrcFail;
    // With bit 1 dealt with above, the comparison catches just the two command errors.
    if (!std::has_single_bit(error) || error <= kCommandTimeout) return VeskHalSdErrorOther;
    return static_cast<VeskHalSdError>(std::countr_zero(error) - 1);
}

Error data_errors(uint32_t flags) {
    Error errors = 0;
    for (const auto& [mask, error] : kDataPathErrors) {
        if (flags & mask) errors |= error_bit(error);
    }
    return errors;
}

Error exchange(CommandIndex index, uint32_t argument, port::Response response,
               port::DataAction data) {
    port::send_command({index, argument, response, data});
    const PreciseTimer timer = precise_timer_create(kStepTimeoutUs);
    uint32_t flags = 0;
    // Keeps the flags of the last read, since they are cleared before they are judged.
    while (!((flags = port::flags()) & port::kCommandFlags)) {
        if (precise_timer_is_expired(timer)) return error_bit(VeskHalSdErrorTimeout);
        port::pause();
    }
    port::clear_flags(port::kCommandFlags);
    if (flags & port::ResponseTimeout) return kCommandTimeout;
    return flags & port::ResponseCrcFailed ? kCommandCrcFailed : 0;
}

// Returns the first match in the table only, so the result has a code even when the card sets
// several bits. The status stays in port::response(0) for the caller.
Error command(CommandIndex index, uint32_t argument, port::DataAction data) {
    if (const Error error = exchange(index, argument, port::Response::Short, data)) return error;
    const uint32_t status = port::response(0);
    for (const auto& [mask, error] : kStatusErrors) {
        if (status & mask) return error_bit(error);
    }
    return 0;
}

Error read_register(CommandIndex index, uint32_t argument, CardRegister& value) {
    if (const Error error = exchange(index, argument, port::Response::Long)) return error;
    for (unsigned word = 0; word < value.size(); ++word) value[word] = port::response(word);
    return 0;
}

Error read_through_fifo(CommandIndex index, std::span<uint8_t> block) {
    const auto size = static_cast<uint32_t>(block.size());
    // Comes before the command, because the card may send as soon as it has answered. One block is
    // the whole transfer, hence the same size twice.
    port::configure_data({kDataTimeoutClocks, size, size, port::Direction::FromCard});
    Error error = command(index, 0, port::DataAction::Start);
    if (!error) error = receive_through_fifo(block);
    // Runs after a failure too, so that no flag is left to confuse the next transfer.
    port::reset_data();
    port::clear_flags(port::kDataFlags);
    return error;
}

} // namespace sdmmc
