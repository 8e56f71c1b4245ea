/// Single card commands and their errors. Any context: they only poll the controller.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/sdmmc.h"
#include "vesk_hal/sdmmc.h"

namespace sdmmc {

namespace port = platform::sdmmc;

/// A set of errors, one bit each, as the log prints it; 0 is success.
using Error = uint32_t;

constexpr Error kCommandCrcFailed = 1U << 0;
constexpr Error kCommandTimeout = 1U << 2;

/// The bit that stands for `error`, which is one from DataCrcFail to Timeout.
constexpr Error error_bit(VeskHalSdError error) {
    return error == VeskHalSdErrorDataCrcFail ? 1U << 1 : 1U << (error + 1);
}

/// The two command errors, and several errors at once, have no code of their own.
VeskHalSdError translate_sd_error(Error error);

/// The errors that the data path's flags report.
Error data_errors(uint32_t flags);

/// The limit of every step of the card start that waits for the card.
constexpr uint32_t kStepTimeoutUs = 5'000'000;
/// How often a card that says it is busy is asked again.
constexpr unsigned kMaxTrials = 65535;
constexpr uint32_t kDataTimeoutClocks = 5'000'000;

enum CommandIndex : uint8_t {
    GoIdleState = 0,
    MmcSendOpCond = 1,
    AllSendCid = 2,
    SendRelativeAddress = 3,
    MmcSwitch = 6,
    SelectCard = 7,
    MmcSendExtCsd = 8,
    SdSendInterfaceCond = 8,
    SendCsd = 9,
    StopTransmission = 12,
    SendStatus = 13,
    SetBlockLength = 16,
    ReadSingleBlock = 17,
    ReadMultipleBlocks = 18,
    WriteSingleBlock = 24,
    WriteMultipleBlocks = 25,
    AppCommand = 55,
    // Each of these follows an AppCommand.
    SdSetBusWidth = 6,
    SdSendSdStatus = 13,
    SdSendOpCond = 41,
    SdSendScr = 51,
};

/// Sends a command and waits for its response, which port::response() then holds.
Error exchange(CommandIndex index, uint32_t argument, port::Response response,
               port::DataAction data = port::DataAction::None);

/// The same for a command that answers with the card status, whose error bits count too.
Error command(CommandIndex index, uint32_t argument = 0,
              port::DataAction data = port::DataAction::None);

/// A CID or CSD register; word 0 holds bits 127 to 96.
using CardRegister = std::array<uint32_t, 4>;
Error read_register(CommandIndex index, uint32_t argument, CardRegister& value);

/// Has the card send one block of the size of `block`, a multiple of 4, through the FIFO.
Error read_through_fifo(CommandIndex index, std::span<uint8_t> block);

} // namespace sdmmc
