/// The driver's state, and the steps that its files share.
#pragma once

#include "vesk_hal/sdmmc/registers.h"

namespace sdmmc {

constexpr char TAG[] = "VeskHalSDMMC";

struct SdMmc {
    CardCSDInfo csd;
    CardStatus status;
    VeskHalSdInfo info;
    uint32_t card_rca = 0;
    bool card_alive = false;
    CardExtendedCSDRegister ext_csd_reg{};
    uint32_t kernel_clock_hz = 0;
    port::BusConfig bus;

    /// The argument of the commands that name a card.
    uint32_t address() const { return card_rca << 16; }
};

extern SdMmc card;

/// Logs "`step` failed" unless `error` is 0, and passes it on. The second form adds the error bits.
Error report(Error error, const char* step);
Error report_with_code(Error error, const char* step);

/// Powers a 1-bit bus at 400 kHz and resets the card.
Error start_identification();

/// Sends `ask` until the operating conditions that it fetches say that the card has powered up.
Error wait_for_power_up(Error (*ask)());
/// CMD3: the card picks its address.
Error ask_for_address();
Error set_block_length(uint32_t bytes);

Error sdmmc_wait_for_transfer_state(uint32_t timeout_us);

Error sdmmc_init_mmc();
Error sdmmc_init_sdcard();

/// Chooses how a transfer's end is awaited.
void init_transfers(bool have_rtos);

} // namespace sdmmc
