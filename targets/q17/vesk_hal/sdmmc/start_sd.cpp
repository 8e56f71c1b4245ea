/// Starts an SD card.

#include "lib/toolbox/timers.h"
#include "lib/vesk/log.h"
#include "vesk_hal/sdmmc/card.h"

namespace sdmmc {
namespace {

/// 2.7 to 3.6 V, and a pattern that the card echoes.
constexpr uint32_t kInterfaceCondition = 0x1AA;
/// High capacity welcome, 1.8 V requested, 3.2 to 3.3 V.
constexpr uint32_t kOperatingConditions = 0xC1100000;
constexpr uint32_t kHighCapacity = 1U << 30;
// Not one of the errors that command() reports, so a locked card passes until someone asks for
// this bit.
constexpr uint32_t kCardIsLocked = 1U << 25;
// The argument of SdSetBusWidth, which differs from the value that an eMMC takes for four lines.
constexpr uint32_t kFourLines = 2;
constexpr uint32_t kNormalClockHz = 25'000'000;
constexpr uint32_t kHighSpeedClockHz = 50'000'000;

// Looks at whatever answer came last, so it must directly follow a command that was answered with
// the card status.
bool last_status_says_locked() {
    return port::response(0) & kCardIsLocked;
}

/// Reads a register that an application command sends as one short block.
Error read_application_register(CommandIndex index, std::span<uint8_t> value) {
    // Leaves the card's block length at the size of the register, 64 or 8 bytes here. Callers have
    // to set it back before blocks are transferred.
    Error error = command(SetBlockLength, static_cast<uint32_t>(value.size()));
    // The card takes only the very next command as an application command, so nothing may come
    // between this and the read.
    if (!error) error = command(AppCommand, card.address());
    return error ? error : read_through_fifo(index, value);
}

Error detect_version() {
    const Error error = exchange(SdSendInterfaceCond, kInterfaceCondition, port::Response::Short);
    // Only silence marks an old card, which does not know the command. A damaged answer is an
    // error. The reset that follows puts the card back into its idle state before it is asked for
    // its operating conditions.
    if (error == kCommandTimeout) {
        VESK_LOG_D(TAG, "No response to CMD8, assume SD card v1.x");
        card.info.version = VeskHalSdVersion1;
        return exchange(GoIdleState, 0, port::Response::None);
    }
    if (error) {
        VESK_LOG_E(TAG, "Error sending CMD8");
        return error;
    }
    VESK_LOG_D(TAG, "Response to CMD8, assume SD card v2.x");
    card.info.version = VeskHalSdVersion2;
    // Probes whether the card accepts application commands at all. It has no address yet, so the
    // argument stays 0.
    return command(AppCommand) ? error_bit(VeskHalSdErrorUnsupportedFeature) : 0;
}

// One attempt for wait_for_power_up(). The prefix has to be sent again each time, as it covers a
// single command.
Error send_operating_conditions() {
    if (const Error error = command(AppCommand)) return error;
    const Error error =
        exchange(SdSendOpCond, kOperatingConditions, port::Response::ShortWithoutCrc);
    return error ? error_bit(VeskHalSdErrorUnsupportedFeature) : 0;
}

Error sdmmc_power_on() {
    if (const Error error = start_identification()) return error;
    if (const Error error = detect_version()) return error;
    if (const Error error = wait_for_power_up(send_operating_conditions)) return error;
    // Uses the last answer of the wait, in which the capacity bit is valid because the card has
    // powered up: 0xC0FF8000 means high capacity, 0x80FF8000 standard.
    card.info.type = port::response(0) & kHighCapacity ? VeskHalSdTypeHCXC : VeskHalSdTypeSC;
    return 0;
}

// Address 0 is no use, because selecting it deselects every card. The card is asked again until it
// picks another, at least once and for up to kStepTimeoutUs.
Error ask_for_nonzero_address() {
    const PreciseTimer timer = precise_timer_create(kStepTimeoutUs);
    do {
        if (const Error error = ask_for_address()) return error;
        if (card.card_rca != 0) return 0;
    } while (!precise_timer_is_expired(timer));
    return error_bit(VeskHalSdErrorTimeout);
}

// Reads the CSD before it selects the card, which would not send it afterwards. The type that
// sdmmc_power_on() found decides how the CSD is decoded.
Error sdmmc_init_card() {
    if (!port::is_powered()) return error_bit(VeskHalSdErrorRequestNotApplicable);
    CardRegister cid;
    CardRegister csd;
    if (const Error error = read_register(AllSendCid, 0, cid)) return error;
    if (const Error error = ask_for_nonzero_address()) return error;
    if (const Error error = read_register(SendCsd, card.address(), csd)) return error;
    card.csd = sdmmc_parse_csd(csd, card.info.type);
    // The EXT_CSD argument has no effect here, since only high capacity eMMC takes its size from
    // there.
    sdmmc_parse_info(card.info, cid, card.csd, card.ext_csd_reg);
    return command(SelectCard, card.address());
}

Error identify() {
    Error error = report_with_code(sdmmc_power_on(), "sdmmc_power_on");
    if (!error) error = report_with_code(sdmmc_init_card(), "sdmmc_init_card");
    return error ? error : set_block_length(VESK_HAL_SD_BLOCK_SIZE);
}

// Needs a selected card and, for the lock check, the answer to the command just before.
// card.status changes only if the read succeeds.
Error sd_mmc_get_card_status() {
    std::array<uint8_t, kSdStatusSize> bytes{};
    const Error error = last_status_says_locked()
                            ? error_bit(VeskHalSdErrorLockUnlockFailed)
                            : read_application_register(SdSendSdStatus, bytes);
    if (!error) card.status = sdmmc_parse_status(bytes);
    // Done after a failure as well, because the read may already have set the length to 64. The
    // first error takes precedence.
    const Error restored = set_block_length(VESK_HAL_SD_BLOCK_SIZE);
    return error ? error : restored;
}

VeskHalSdSpeed speed_class() {
    if (card.info.type != VeskHalSdTypeHCXC) return VeskHalSdSpeedNormal;
    // Either UHS field being nonzero is enough, so the SD status must have been read before.
    const bool ultra = card.status.uhs_speed_grade || card.status.uhs_allocation_unit_size;
    return ultra ? VeskHalSdSpeedUltraHigh : VeskHalSdSpeedHigh;
}

Error read_scr(std::span<uint8_t, 8> scr) {
    static constexpr std::pair<VeskHalSdError, const char*> kComplaints[] = {
        {VeskHalSdErrorDataTimeout, "SDTIMEOUT"},
        {VeskHalSdErrorDataCrcFail, "SDCRCFAIL"},
        {VeskHalSdErrorRxOverrun, "SDRXOVERR"},
        {VeskHalSdErrorTimeout, "SDMMC_ReadFIFO failed with timeout"},
    };
    // The result can hold several errors at once, so each bit is checked and logged on its own.
    // Command errors go back without a message from here.
    const Error error = read_application_register(SdSendScr, scr);
    for (const auto& [cause, text] : kComplaints) {
        if (error & error_bit(cause)) VESK_LOG_E(TAG, "%s", text);
    }
    return error;
}

Error sdmmc_wide_bus_enable() {
    if (last_status_says_locked()) {
        VESK_LOG_E(TAG, "SD Card unlock failed");
        return error_bit(VeskHalSdErrorLockUnlockFailed);
    }
    std::array<uint8_t, 8> scr{};
    if (const Error error = read_scr(scr)) return error;
    // The SCR arrives most significant byte first, so scr[1] holds bits 55 to 48 and bit 50 is its
    // bit 2. A value of 0x05 has it set, 0x01 does not.
    const bool has_four_lines = scr[1] & 1U << 2; // Bit 50.
    if (!has_four_lines) return error_bit(VeskHalSdErrorRequestNotApplicable);
    // The card is told first; the caller then widens the controller's side.
    const Error error = command(AppCommand, card.address());
    return error ? error : command(SdSetBusWidth, kFourLines);
}

uint32_t working_divider() {
    if (card.info.speed == VeskHalSdSpeedUltraHigh) return 0;
    const bool high = card.info.speed == VeskHalSdSpeedHigh;
    return card.kernel_clock_hz / (2 * (high ? kHighSpeedClockHz : kNormalClockHz));
}

Error sdmmc_config_wide_bus_operation() {
    const Error error = report_with_code(sdmmc_wide_bus_enable(), "sdmmc_wide_bus_enable");
    // Replaces all the settings of the identification phase; fields not named here return to their
    // defaults.
    card.bus = {.divider = working_divider(), .width = 4, .power_save = true, .flow_control = true};
    port::configure(card.bus);
    // Reading the SCR set the block length to 8.
    const Error restored = set_block_length(VESK_HAL_SD_BLOCK_SIZE);
    return error ? error : restored;
}

} // namespace

// The order matters: the speed follows from the SD status, and the clock divider from the speed.
// The final wait makes sure that the card is ready for transfers before the start counts as done.
Error sdmmc_init_sdcard() {
    if (const Error error = report(identify(), "sdmmc_init_card")) return error;
    if (const Error error = report(sd_mmc_get_card_status(), "sd_mmc_get_card_status")) {
        return error;
    }
    card.info.speed = speed_class();
    if (const Error error = sdmmc_config_wide_bus_operation()) {
        return report(error, "sdmmc_config_wide_bus_operation");
    }
    return report(sdmmc_wait_for_transfer_state(kStepTimeoutUs), "sdmmc_wait_for_transfer_state");
}

} // namespace sdmmc
