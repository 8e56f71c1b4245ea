/*
 * Steps through the lines of the matrix on the beat of TIM5, whose every period latches one
 * pattern and triggers the DMA to fetch the next from scan_order_table. The DMA goes round that
 * table without end, so rewriting the table is enough to switch the lines on or off. A frame is
 * started through a chain of two interrupts: the DMA's, at the end of a pass, arms TIM5's compare
 * interrupt, and that one starts the driver's transfer. Both switch themselves off again, so each
 * request starts one frame.
 */
#include "applications/services/front_display/front_display_scan.h"

#include "applications/services/front_display/front_display_driver.h"
#include "lib/vesk/vesk.h"
#include "platform/nvic.h"
#include "platform/spi.h"
#include "platform/tim.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/resources.h"

#include <array>
#include <optional>

namespace dma = platform::dma;
namespace nvic = platform::nvic;
namespace spi = platform::spi;
namespace tim = platform::tim;

namespace {

constexpr tim::Instance kScanTimer = tim::Instance::Tim5;
constexpr tim::Instance kGreyClockTimer = tim::Instance::Tim8;
constexpr spi::Instance kSpi = spi::Instance::Spi2;
constexpr uint8_t kSpiTxRequest = 9;
constexpr uint8_t kScanTimerTrigger = 46;

using ScanTable = std::array<uint8_t, 24>;

/// The 74HC595 pattern of each scan line.
constexpr ScanTable kScanOrder{0x11, 0x09, 0x19, 0x05, 0x15, 0x0D, 0x1D, 0x02,
                               0x12, 0x0A, 0x1A, 0x06, 0x16, 0x0E, 0x1E, 0x40,
                               0x50, 0x48, 0x58, 0x44, 0x54, 0x4C, 0x5C, 0x01};
// Not one of the patterns in kScanOrder. It fills the table until the start frames are through.
constexpr uint8_t kNoLine = 0x20;

struct ScanPin {
    const GpioPin* pin;
    GpioAltFn function;
};

constexpr std::array<ScanPin, 4> kPins{{
    {&gpio_front_display_scan_latch, GpioAltFn2TIM5},
    {&gpio_front_display_gclk, GpioAltFn3TIM8},
    {&gpio_front_display_scan_clk, GpioAltFn5SPI2},
    {&gpio_front_display_scan_sdi, GpioAltFn3SPI2},
}};

struct FrontDisplayScan {
    std::optional<dma::Channel> dma_channel; ///< None while not initialised.
    ScanTable scan_order_table{};
};

// The DMA reads the table all the time, also while the thread or the driver's completion interrupt
// rewrites it.
FrontDisplayScan led_scan;

// The kernel never masks these two, so they must not call it.

void scan_dma_tc_irq(void*) {
    const dma::Channel channel = *led_scan.dma_channel;
    if (!(dma::enabled_interrupts(channel) & dma::flags(channel) & dma::kComplete)) return;
    dma::clear_flags(channel, dma::kComplete);
    dma::disable_interrupts(channel, dma::kComplete);
    // The compare flag is raised in every line, whether its interrupt is on or not. With an old
    // one left standing, the handler would run at once instead of at tick 170.
    tim::clear_compare1_flag(kScanTimer);
    tim::set_compare1_interrupt(kScanTimer, true);
}

void TIM5_IRQHandler() {
    if (!tim::is_compare1_interrupt_enabled(kScanTimer) || !tim::compare1_flag(kScanTimer)) return;
    // The vsync goes first, as the DMA will put frame data on the same pins.
    front_display_driver_vsync_trig();
    front_display_driver_send_buf_start();
    // The compare flag is left set, and scan_dma_tc_irq clears it before the next use. Without
    // this line the handler would be entered again straight away.
    tim::set_compare1_interrupt(kScanTimer, false);
}

/// 18 us a line, of which the last 0.4 latch the next pattern.
void init_scan_timer() {
    vesk_hal_bus_enable(VeskHalBusTIM5);
    // 180 ticks make the 18 us, so a tick is 0.1 us and a pass over 24 lines takes 432 us.
    tim::configure(kScanTimer,
                   {.prescaler = 16, .period = 180, .preload = true, .trigger_on_update = true});
    // Channel 1 only times the start of a frame: tick 170 is 0.6 us ahead of the latch, which
    // begins at tick 176.
    tim::configure_channel(kScanTimer, 1, {.mode = tim::Mode::Toggle, .compare = 170});
    tim::configure_channel(
        kScanTimer, 2,
        {.mode = tim::Mode::Pwm1, .compare = 176, .output = tim::Output::Main, .inverted = true});
    vesk_hal_interrupt_set_vector(tim::kTim5Line, TIM5_IRQHandler);
    nvic::set_level(tim::kTim5Line, 0);
    nvic::enable(tim::kTim5Line);
}

/// A burst of 138 pulses at 8 MHz in each line.
void init_grey_clock() {
    vesk_hal_bus_enable(VeskHalBusTIM8);
    // The number of pulses is one more than the repetitions. At 8 MHz 138 of them take 17.25 us,
    // so the burst is over before the latch at 17.6 us, and the clock then rests until TIM5 starts
    // it again.
    tim::configure(kGreyClockTimer, {.prescaler = 10,
                                     .period = 2,
                                     .repetitions = 137,
                                     .one_pulse = true,
                                     .started_by = kScanTimer});
    tim::configure_channel(kGreyClockTimer, 4,
                           {.mode = tim::Mode::Pwm1,
                            .compare = 1,
                            .output = tim::Output::Complementary,
                            .inverted = true});
    tim::enable_main_output(kGreyClockTimer);
}

void init_spi() {
    vesk_hal_bus_enable(VeskHalBusSPI2);
    spi::set_internal_select(kSpi, true);
    spi::configure(kSpi, {.mode = spi::Role::Master,
                          .transfer_dir = spi::Direction::SimplexTx,
                          .baud_prescaller = 8});
    spi::set_tx_dma(kSpi, true);
    spi::set_enabled(kSpi, true);
    spi::start(kSpi);
    // The shift register may hold anything after power-up. The first latch comes before the
    // timer's first overflow has fetched a pattern from the table, so it needs this byte.
    spi::write(kSpi, kNoLine);
}

void init_dma() {
    dma::Channel channel = 0;
    vesk_check(vesk_hal_dma_allocate_gpdma_channel(&channel));
    led_scan.dma_channel = channel;
    // Being circular, the channel needs no restart after the 24th byte; the timer's trigger paces
    // it at one byte a line.
    dma::configure(channel, {.request = kSpiTxRequest,
                             .priority = dma::Priority::High,
                             .circular = true,
                             .trigger = kScanTimerTrigger});
    dma::set_source(channel, led_scan.scan_order_table.data(), led_scan.scan_order_table.size());
    vesk_hal_interrupt_set_isr_ex(vesk_hal_dma_get_gpdma_interrupt_id(channel),
                                  VeskHalInterruptPriorityZoreZada, scan_dma_tc_irq, nullptr);
    dma::enable(channel);
}

} // namespace

void front_display_scan_init() {
    // The table must be dark before the DMA starts to read it, as it may still hold the patterns
    // of an earlier run.
    front_display_scan_output_enable(false);
    for (const auto& [pin, function] : kPins) {
        vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                              function);
    }
    init_scan_timer();
    init_grey_clock();
    init_spi();
    init_dma();
}

void front_display_scan_deinit() {
    if (!led_scan.dma_channel) return;
    vesk_hal_dma_free_gpdma_channel(*led_scan.dma_channel);
    led_scan.dma_channel.reset();
    for (const VeskHalBus bus : {VeskHalBusSPI2, VeskHalBusTIM8, VeskHalBusTIM5}) {
        vesk_hal_bus_disable(bus);
    }
    for (const ScanPin& entry : kPins) {
        vesk_hal_gpio_init(entry.pin, GpioModeInput, GpioPullDown, GpioSpeedLow);
    }
    nvic::disable(tim::kTim5Line);
}

void front_display_scan_start() {
    // TIM8 and the DMA both wait for this timer, so starting it sets the whole scan going and has
    // to come after their setup.
    tim::start(kScanTimer);
}

void front_display_scan_output_enable(bool enable) {
    if (enable) {
        // The DMA goes on reading during the copy. A pass may mix old and new entries, but each
        // byte is a complete pattern.
        led_scan.scan_order_table = kScanOrder;
    } else {
        led_scan.scan_order_table.fill(kNoLine);
    }
}

void front_display_scan_data_sync_enable() {
    // The circular DMA sets this flag at the end of each pass. A stale one would raise the
    // interrupt at once, in the middle of a pass.
    dma::clear_flags(*led_scan.dma_channel, dma::kComplete);
    dma::enable_interrupts(*led_scan.dma_channel, dma::kComplete);
}
