/// The card start, as far as it is the same for both kinds of card.

#include "vesk_hal/sdmmc/card.h"

#include <cinttypes>

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "platform/rcc.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/resources.h"

namespace sdmmc {
namespace {

constexpr uint32_t kSupplySettleMs = 135;
constexpr uint32_t kIdentificationClockHz = 400'000;
constexpr uint32_t kWakeUpClocks = 74;
// Set in the card's answer once it has finished powering up.
constexpr uint32_t kPowerUpDone = 1U << 31;

enum class SdCardState : uint8_t {
    Ready = 1,
    Identification,
    Standby,
    Transfer,
    Sending,
    Receiving,
    Programming,
    Disconnected,
    // Lies outside the four bits that a card can answer, so it cannot be mistaken for a real
    // state.
    NotRead = 255,
};

Error sdmmc_get_card_state(SdCardState& state) {
    const Error error = command(SendStatus, card.address());
    // The state is in bits 9 to 12 of the status: 0x900 gives 4, `Transfer`. On an error `state`
    // keeps its old value.
    if (!error) state = static_cast<SdCardState>(port::response(0) >> 9 & 0x0F);
    return report_with_code(error, "SDMMC_CmdSendStatus");
}

void vesk_hal_sdmmc_periph_init() {
    for (const GpioPin* pin : {&gpio_sd_card_d0, &gpio_sd_card_d1, &gpio_sd_card_d2,
                               &gpio_sd_card_d3, &gpio_sd_card_ck, &gpio_sd_card_cmd}) {
        vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                              GpioAltFn12SDMMC1);
    }
    // Has to come before the identification, which reads this clock's frequency to work out the
    // divider.
    platform::rcc::select_kernel_clock(platform::rcc::Kernel::Sdmmc,
                                       platform::rcc::KernelSource::Pll1P);
    vesk_hal_bus_enable(VeskHalBusSDMMC1);
}

/// The supply has no switch; it only needs time.
void vesk_hal_sdmmc_card_enable_power() {
    vesk_delay_ms(kSupplySettleMs);
}

} // namespace

SdMmc card;

// Hands the error back unchanged, so that a caller can log and return in one statement.
Error report(Error error, const char* step) {
    if (error) VESK_LOG_E(TAG, "%s failed", step);
    return error;
}

Error report_with_code(Error error, const char* step) {
    if (error) VESK_LOG_E(TAG, "%s failed with error 0x%08" PRIx32, step, error);
    return error;
}

Error start_identification() {
    card.kernel_clock_hz = vesk_hal_clock_get_freq(VeskHalClockHwSdMmc12);
    // The bus runs at the kernel clock over twice the divider: 160 MHz gives 200 and thus 400 kHz.
    // A kernel clock below 800 kHz gives 0, which is refused before it is divided by.
    const uint32_t divider = card.kernel_clock_hz / (2 * kIdentificationClockHz);
    if (divider == 0) return error_bit(VeskHalSdErrorParam);

    card.bus = {.divider = divider, .flow_control = true};
    port::configure(card.bus);
    port::power_on();
    // The card needs these clocks after power-on before its first command. At 400 kHz, 74 of them
    // take 185 us.
    vesk_delay_us(kWakeUpClocks * 1'000'000 / (card.kernel_clock_hz / (2 * divider)));
    return exchange(GoIdleState, 0, port::Response::None);
}

// `ask` must leave the card's answer in response word 0, where the ready bit is looked for. An
// error from it ends the wait at once; a card that is still busy after `kMaxTrials` questions
// counts as having an unsuitable voltage.
Error wait_for_power_up(Error (*ask)()) {
    for (unsigned trial = 0; trial < kMaxTrials; ++trial) {
        if (const Error error = ask()) return error;
        if (port::response(0) & kPowerUpDone) return 0;
    }
    return error_bit(VeskHalSdErrorInvalidVoltRange);
}

Error ask_for_address() {
    if (const Error error = exchange(SendRelativeAddress, 0, port::Response::Short)) return error;
    // This response has the address in its upper half, and only three of the error bits.
    const uint32_t response = port::response(0);
    if (response & 1U << 15) return error_bit(VeskHalSdErrorComCrcFailed);
    if (response & 1U << 14) return error_bit(VeskHalSdErrorIllegalCmd);
    if (response & 1U << 13) return error_bit(VeskHalSdErrorGeneralUnknownErr);
    // An answer of 0x12340500 gives the address 0x1234. It is stored only after the error bits
    // have been ruled out.
    card.card_rca = response >> 16;
    return 0;
}

Error set_block_length(uint32_t bytes) {
    return report_with_code(command(SetBlockLength, bytes), "SDMMC_CmdBlockLength");
}

// Keeps asking without a pause. The state is looked at before the timer, so a card that is ready
// passes even when the time has just run out.
Error sdmmc_wait_for_transfer_state(uint32_t timeout_us) {
    const PreciseTimer timer = precise_timer_create(timeout_us);
    for (auto state = SdCardState::NotRead;;) {
        if (const Error error = sdmmc_get_card_state(state)) return error;
        if (state == SdCardState::Transfer) return 0;
        if (precise_timer_is_expired(timer)) {
            return report(error_bit(VeskHalSdErrorTimeout), "sdmmc_get_card_state");
        }
    }
}

} // namespace sdmmc

using namespace sdmmc;

void vesk_hal_sdmmc_init(bool have_rtos) {
    card.card_alive = false;
    init_transfers(have_rtos);
    VESK_LOG_I(TAG, "Init OK");
}

VeskHalSdError vesk_hal_sdmmc_init_card() {
    // Cleared first, so that a failed restart leaves neither a card marked as alive nor the
    // details of the previous one.
    card.card_alive = false;
    card.info = {};
    vesk_hal_sdmmc_periph_init();
    vesk_hal_sdmmc_card_enable_power();

    // The kind of card is found by trying. A failure as MMC is normal for an SD card and is only
    // logged; if both fail, the caller gets the error of the SD attempt.
    Error error = sdmmc_init_mmc();
    if (error) {
        VESK_LOG_I(TAG, "MMC init failed, trying SD card");
        error = report(sdmmc_init_sdcard(), "SD card init");
    }
    card.card_alive = !error;
    return translate_sd_error(error);
}

bool vesk_hal_sd_alive() {
    return card.card_alive;
}

VeskHalSdError vesk_hal_sdmmc_get_card_info(VeskHalSdInfo* info) {
    vesk_check(info);
    // Without a started card `info` is left untouched.
    if (!card.card_alive) return VeskHalSdErrorCardAbsent;
    *info = card.info;
    return VeskHalSdErrorNone;
}
