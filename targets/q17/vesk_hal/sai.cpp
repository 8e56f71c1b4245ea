/*
 * Plays 16-bit samples from memory through the SAI block, fed by a circular DMA channel, and
 * switches the amplifier. One global object holds the channel, the buffer and the callback, shared
 * between the calling thread and the DMA interrupt. Init must run first, then a buffer must be set
 * before start; the callback is optional. From then on the interrupt reports each played half, and
 * the DMA wraps around without further calls until stop.
 */
#include "vesk_hal/sai.h"

#include <cinttypes>
#include <utility>

#include "lib/vesk/vesk.h"
#include "platform/rcc.h"
#include "platform/sai.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/ns4168.h"
#include "vesk_hal/resources.h"

namespace {

namespace dma = platform::dma;
namespace port = platform::sai;

constexpr char TAG[] = "VeskHalSAI";

constexpr uint32_t kSampleRateHz = 44100;
constexpr uint32_t kMasterClocksPerFrame = 256;
// Upper limit for the divider; a faster input clock that needs more is fatal at init.
constexpr uint32_t kMaxDivider = 63;
constexpr uint8_t kDmaRequest = 36;

// One table both enables the interrupts and dispatches them, so a flag added here is switched on
// and handled together. If both are pending, the end of the buffer is reported before its middle.
constexpr std::pair<dma::Flag, VeskHalSaiEvent> kDmaEvents[] = {
    {dma::kComplete, VeskHalSaiEventTransferComplete},
    {dma::kHalfComplete, VeskHalSaiEventHalfTransfer},
};

// Each of these is fatal, and the text is the crash message.
constexpr std::pair<dma::Flag, const char*> kDmaErrors[] = {
    {dma::kTriggerOverrun, "SAI DMA trigger overrun"},
    {dma::kSettingError, "SAI DMA user setting error Hi"},
    {dma::kLinkError, "SAI DMA user setting error Lo"},
    {dma::kTransferError, "SAI DMA data transfer error"},
};

enum VeskHalSaiPinDriver : uint8_t { VeskHalSaiPinDriverPeripheral, VeskHalSaiPinDriverManual };

struct VeskHalSai {
    VeskHalSaiCallback callback = nullptr;
    void* callback_context = nullptr;
    dma::Channel dma_channel = 0;
    // Only remembered here; the DMA learns of the buffer at the next start.
    const int16_t* dma_data_ptr = nullptr;
    size_t dma_data_size = 0; ///< In bytes.
    NS4168 ns4168{&gpio_audio_en};
} vesk_hal_sai;

/// Polls for a few milliseconds at most. It counts polls, so it also works with interrupts masked.
template <typename Condition>
bool poll_until(Condition condition) {
    // At a system clock of 160 MHz this allows 160,000,000 / 7000 * 4 = 91,428 polls.
    for (uint32_t left = vesk_hal_clock_get_system_freq() / 7000 * 4; left > 0; --left) {
        if (condition()) return true;
    }
    return false;
}

bool set_block_enabled(bool enabled) {
    // The request counts as done only when the block reads back the wanted state. False means that
    // it did not follow within the polling limit.
    port::set_enabled(enabled);
    return poll_until([&] { return port::is_enabled() == enabled; });
}

void set_pin_driver(VeskHalSaiPinDriver driver) {
    const GpioMode mode = driver == VeskHalSaiPinDriverPeripheral ? GpioModeAltFunctionPushPull
                                                                  : GpioModeOutputPushPull;
    for (const GpioPin* pin : {&gpio_i2s_sck, &gpio_i2s_fs, &gpio_i2s_sd}) {
        vesk_hal_gpio_init_ex(pin, mode, GpioPullNo, GpioSpeedLow, GpioAltFn13SAI1);
    }
}

// Works in tenths and rounds up only when the first decimal is 9. From 160 MHz, 1,600,000,000 /
// 11,289,600 gives 141, so 14.1 becomes 14. The real rate is then 44,642.8 Hz, about 1.2 % fast.
// The tenfold clock must fit 32 bits, which holds up to 429 MHz.
uint8_t choose_master_clock_divider() {
    const uint32_t clock_tenths = vesk_hal_clock_get_freq(VeskHalClockHwSAI1) * 10;
    const uint32_t divider_tenths = clock_tenths / (kSampleRateHz * kMasterClocksPerFrame);
    const uint32_t divider = divider_tenths / 10 + (divider_tenths % 10 == 9 ? 1 : 0);
    vesk_check(divider <= kMaxDivider);

    const uint32_t rate_tenths = clock_tenths / (divider * kMasterClocksPerFrame);
    // The logged `real_freq` is in tenths of a hertz: 446428 means 44,642.8 Hz.
    VESK_LOG_I(TAG, "mckdiv: %" PRIu32 ", real_freq: %" PRIu32, divider, rate_tenths);
    VESK_LOG_I(TAG, "error: %.2f%%", (rate_tenths / 10.0 - kSampleRateHz) * 100 / kSampleRateHz);
    return static_cast<uint8_t>(divider);
}

void vesk_hal_sai_isr(void* /*context*/) {
    const dma::Channel channel = vesk_hal_sai.dma_channel;
    const uint32_t flags = dma::flags(channel);
    for (const auto& [flag, event] : kDmaEvents) {
        if (!(flags & flag)) continue;
        // Cleared before the callback runs, so that an event arriving meanwhile stays pending and
        // is not wiped out with this one.
        dma::clear_flags(channel, flag);
        if (vesk_hal_sai.callback) vesk_hal_sai.callback(event, vesk_hal_sai.callback_context);
    }
    for (const auto& [flag, message] : kDmaErrors) {
        if (!(flags & flag)) continue;
        dma::clear_flags(channel, flag);
        vesk_crash(message);
    }
}

void vesk_hal_sai_init_dma() {
    // A reference, so that the allocated number lands in the shared object, where the interrupt
    // handler looks for it.
    dma::Channel& channel = vesk_hal_sai.dma_channel;
    vesk_check(vesk_hal_dma_allocate_gpdma_channel(&channel));
    // The half-word width matches one `int16_t` sample. Circular mode starts over at the end of
    // the buffer by itself, which is why the callback only has to refill a half in time.
    dma::configure(channel, {.request = kDmaRequest,
                             .direction = dma::Direction::MemoryToPeripheral,
                             .width = dma::Width::HalfWord,
                             .priority = dma::Priority::High,
                             .memory_burst = 8,
                             .circular = true});
    for (const auto& [flag, event] : kDmaEvents) dma::enable_interrupts(channel, flag);
    for (const auto& [flag, message] : kDmaErrors) dma::enable_interrupts(channel, flag);
    // The interrupt number can be asked for only once the channel is allocated; for a free channel
    // the call is fatal.
    vesk_hal_interrupt_set_isr(vesk_hal_dma_get_gpdma_interrupt_id(channel), vesk_hal_sai_isr,
                               nullptr);
}

bool stop_dma() {
    const dma::Channel channel = vesk_hal_sai.dma_channel;
    if (!dma::is_enabled(channel)) return true;
    // The channel must confirm the suspension before it is reset, so that no transfer is cut off
    // halfway. An idle channel counts as stopped, which lets stop be called without a start.
    dma::suspend(channel);
    if (!poll_until([&] { return dma::flags(channel) & dma::kSuspended; })) return false;
    dma::reset(channel);
    return true;
}

/// A few frames of zeros, so that the amplifier has locked on before there is anything to hear.
void clock_out_silence() {
    // 8 frames of 16 bits at 44 us each take about 5.6 ms. The delays are busy waits, as the
    // caller has interrupts masked.
    constexpr int kFrames = 8;
    constexpr int kBitsPerFrame = 16;
    constexpr uint32_t kHalfBitUs = 22;

    set_pin_driver(VeskHalSaiPinDriverManual);
    vesk_hal_gpio_write(&gpio_i2s_sd, false);
    for (int frame = 0; frame < kFrames; ++frame) {
        vesk_hal_gpio_write(&gpio_i2s_fs, frame % 2 != 0);
        for (int bit = 0; bit < kBitsPerFrame; ++bit) {
            for (const bool level : {true, false}) {
                vesk_hal_gpio_write(&gpio_i2s_sck, level);
                vesk_delay_us(kHalfBitUs);
            }
        }
    }
    // Without handing the pins back, the SAI would run with nothing reaching the amplifier.
    set_pin_driver(VeskHalSaiPinDriverPeripheral);
}

} // namespace

void vesk_hal_sai_init() {
    // The clock source comes first because the divider is computed from its frequency, and asking
    // for that is fatal unless the PLL is selected.
    platform::rcc::select_kernel_clock(platform::rcc::Kernel::Sai1,
                                       platform::rcc::KernelSource::Pll1P);
    vesk_hal_bus_enable(VeskHalBusSAI1);
    set_pin_driver(VeskHalSaiPinDriverPeripheral);
    ns4168_init(&vesk_hal_sai.ns4168);

    // The block is configured only after it has read back as off.
    if (!set_block_enabled(false)) {
        VESK_LOG_E(TAG, "vesk_hal_sai_disable failed");
        return;
    }
    port::clear_global_config();
    // Standard I2S.
    port::configure({.master_clock_divider = choose_master_clock_divider(),
                     .data_bits = 16,
                     .mono = true,
                     .data_changes_on_falling_edge = true,
                     .frame_bits = 32,
                     .slots = 2,
                     .sync_bits = 16,
                     .sync_active_low = true,
                     .sync_one_bit_early = true});
    port::set_pdm(false);
    vesk_hal_sai_init_dma();
    port::set_dma(true);
    VESK_LOG_I(TAG, "vesk_hal_sai_init done");
}

void vesk_hal_sai_set_buffer(const int16_t* ptr, size_t samples) {
    vesk_check(ptr && samples > 0);
    vesk_hal_sai.dma_data_ptr = ptr;
    vesk_hal_sai.dma_data_size = samples * sizeof *ptr;
}

void vesk_hal_sai_set_callback(VeskHalSaiCallback callback, void* context) {
    // The interrupt reads both fields, and must never see a new function with an old context.
    const vesk::CriticalSection critical;
    vesk_hal_sai.callback = callback;
    vesk_hal_sai.callback_context = context;
}

void vesk_hal_sai_start() {
    const vesk::CriticalSection critical;
    const dma::Channel channel = vesk_hal_sai.dma_channel;
    vesk_check(vesk_hal_sai.dma_data_ptr);
    vesk_check(!dma::is_enabled(channel));
    // The DMA is armed before the block is enabled, so samples are ready when the first frame asks
    // for them.
    dma::set_source(channel, vesk_hal_sai.dma_data_ptr, vesk_hal_sai.dma_data_size);
    dma::enable(channel);
    vesk_check(set_block_enabled(true));
}

void vesk_hal_sai_stop() {
    const vesk::CriticalSection critical;
    // The reverse of the start: the block goes quiet first, and then nothing is waiting for data
    // when the channel is taken away.
    vesk_check(set_block_enabled(false));
    vesk_check(stop_dma());
}

// The pulses and the hand-made clock depend on exact delays, which an interrupt would stretch. The
// silence borrows the I2S pins, so this belongs before the start and not into running playback.
void vesk_hal_sai_enable_amplifier() {
    const vesk::CriticalSection critical;
    ns4168_power_on(&vesk_hal_sai.ns4168, Ns4168Hpf_65Hz);
    clock_out_silence();
}

void vesk_hal_sai_disable_amplifier() {
    const vesk::CriticalSection critical;
    ns4168_power_off(&vesk_hal_sai.ns4168);
}
