/// Starts an eMMC chip. The board wires four data lines.

#include "lib/vesk/log.h"
#include "vesk_hal/sdmmc/card.h"

namespace sdmmc {
namespace {

/// Sector addressing, 2.7 to 3.6 V.
constexpr uint32_t kOperatingConditions = 0xC0FF8000;
constexpr uint32_t kHighSpeedClockHz = 52'000'000;

// Card status
constexpr uint32_t kSwitchError = 1U << 7;
constexpr uint32_t kReadyForData = 1U << 8;

// DEVICE_TYPE
constexpr uint8_t kSupportsHighSpeed = 1U << 1;
constexpr uint8_t kSupportsDdr = 1U << 2;

// BUS_WIDTH
constexpr uint8_t kFourLines = 1;
constexpr uint8_t kFourLinesDdr = 5;

// Refreshes the driver's copy, on which the power class and speed decisions rest. The chip has to
// be selected.
Error read_ext_csd() {
    return read_through_fifo(MmcSendExtCsd, card.ext_csd_reg);
}

/// Writes one byte of the EXT_CSD. `refusal` is the error for a chip that turns the value down.
Error switch_field(ExtCsdField field, uint8_t value, VeskHalSdError refusal) {
    constexpr uint32_t kWriteByte = 0x03U << 24;
    // Setting BUS_WIDTH (183, or 0xB7) to 1 gives 0x03B70100.
    const uint32_t argument = kWriteByte | uint32_t{field} << 16 | uint32_t{value} << 8;
    if (const Error error = command(MmcSwitch, argument)) return error;
    // The answer to the switch itself does not tell how it ended, so the status is polled until
    // the chip is ready again. The refusal bit is not among the errors that command() checks and
    // has to be tested here.
    for (unsigned trial = 0; trial < kMaxTrials; ++trial) {
        if (const Error error = command(SendStatus, card.address())) return error;
        const uint32_t status = port::response(0);
        if (status & kReadyForData) return status & kSwitchError ? error_bit(refusal) : 0;
    }
    return error_bit(VeskHalSdErrorTimeout);
}

/// `table` holds the class that the coming speed needs: on four lines, in its low nibble.
Error sdmm_mmc_pwr_class_update(ExtCsdField table) {
    const uint8_t wanted = card.ext_csd_reg[table] & 0x0F;
    // An equal class saves the switch and the second read of the register.
    if (wanted == (card.ext_csd_reg[POWER_CLASS] & 0x0F)) return 0;
    const Error error = switch_field(POWER_CLASS, wanted, VeskHalSdErrorUnsupportedFeature);
    // Without the fresh copy, the next update would compare against the old class.
    return error ? error : read_ext_csd();
}

Error sdmmc_mmc_power_on() {
    if (const Error error = start_identification()) return error;
    const Error error = wait_for_power_up([] {
        // Uses exchange() because the answer holds operating conditions. Read as a card status,
        // its power-up bit 31 would pass for an address out of range.
        return exchange(MmcSendOpCond, kOperatingConditions, port::Response::ShortWithoutCrc);
    });
    if (error) return error;

    // Relies on the last answer of the wait above, so no command may come between. The top byte
    // combines powered up (bit 31) with sector addressing (bit 30): 0xC0FF8080 is high capacity,
    // 0x80FF8080 is low.
    const bool high_capacity = port::response(0) >> 24 == 0xC0;
    card.info.type = high_capacity ? VeskHalSdTypeMMCHighCapacity : VeskHalSdTypeMMCLowCapacity;
    VESK_LOG_D(TAG, "Found %s capacity MMC", high_capacity ? "high" : "low");
    return 0;
}

// The order follows the chip's states: the CSD can be read only before the chip is selected, the
// EXT_CSD only after. Commands that carry card.address() have to wait for ask_for_address().
Error sdmmc_mmc_init_card() {
    if (!port::is_powered()) return error_bit(VeskHalSdErrorRequestNotApplicable);
    CardRegister cid;
    CardRegister csd;
    if (const Error error = read_register(AllSendCid, 0, cid)) return error;
    if (const Error error = ask_for_address()) return error;
    if (const Error error = read_register(SendCsd, card.address(), csd)) return error;
    if (const Error error = command(SelectCard, card.address())) return error;
    if (const Error error = command(SendStatus, card.address())) return error;
    if (const Error error = read_ext_csd()) return error;
    // Parsing waits for the EXT_CSD, since a high capacity chip has its block count there.
    card.csd = sdmmc_parse_csd(csd, card.info.type);
    sdmmc_parse_info(card.info, cid, card.csd, card.ext_csd_reg);
    return command(SendStatus, card.address());
}

Error identify() {
    Error error = report_with_code(sdmmc_mmc_power_on(), "sdmmc_mmc_power_on");
    if (!error) error = report_with_code(sdmmc_mmc_init_card(), "sdmmc_mmc_init_card");
    return error ? error : set_block_length(VESK_HAL_SD_BLOCK_SIZE);
}

// The chip changes to four lines first and the controller follows. If a step fails, the controller
// keeps the single line.
Error sdmmc_mmc_wide_bus_mode() {
    Error error = sdmm_mmc_pwr_class_update(PWR_CL_26_195);
    if (!error) error = switch_field(BUS_WIDTH, kFourLines, VeskHalSdErrorGeneralUnknownErr);
    if (error) return error;
    card.bus.width = 4;
    port::configure(card.bus);
    return 0;
}

Error switch_to_high_speed() {
    Error error = sdmm_mmc_pwr_class_update(PWR_CL_52_195);
    if (!error) error = switch_field(HS_TIMING, 1, VeskHalSdErrorUnsupportedFeature);
    if (error) return error;
    const uint32_t clock = card.kernel_clock_hz;
    // Adding 1 keeps the result within the limit: 80 MHz gives 80 / 104 + 1 = 1, and a divider of
    // 1 halves the clock to 40 MHz. Up to 52 MHz the clock stays undivided.
    card.bus.divider = clock > kHighSpeedClockHz ? clock / (2 * kHighSpeedClockHz) + 1 : 0;
    card.bus.power_save = true;
    card.bus.high_speed = true;
    port::configure(card.bus);
    return 0;
}

// Writes BUS_WIDTH a second time, now with the value for four lines on both edges. The divider
// chosen by switch_to_high_speed() stays.
Error switch_to_ddr() {
    Error error = sdmm_mmc_pwr_class_update(PWR_CL_DDR_52_195);
    if (!error) error = switch_field(BUS_WIDTH, kFourLinesDdr, VeskHalSdErrorUnsupportedFeature);
    if (error) return error;
    card.bus.ddr = true;
    port::configure(card.bus);
    return 0;
}

Error sdmmc_mmc_config_speed_bus_mode() {
    const uint8_t supported = card.ext_csd_reg[DEVICE_TYPE];
    // DDR builds on high speed, so a chip that reports either one takes this step first.
    if (supported & (kSupportsHighSpeed | kSupportsDdr)) {
        if (const Error error = switch_to_high_speed()) return error;
    }
    // The controller cannot use both edges of an undivided clock.
    if ((supported & kSupportsDdr) && card.bus.divider != 0) {
        if (const Error error = switch_to_ddr()) return error;
    }
    return sdmmc_wait_for_transfer_state(kStepTimeoutUs);
}

} // namespace

// Goes from the slow 1-bit bus to four lines and then to full speed. Each stage needs the one
// before, so the first error ends the start.
Error sdmmc_init_mmc() {
    if (const Error error = report(identify(), "sdmmc_init_mmc")) return error;
    if (const Error error = report(sdmmc_mmc_wide_bus_mode(), "sdmmc_mmc_wide_bus_mode")) {
        return error;
    }
    return report(sdmmc_mmc_config_speed_bus_mode(), "sdmmc_mmc_config_speed_bus_mode");
}

} // namespace sdmmc
