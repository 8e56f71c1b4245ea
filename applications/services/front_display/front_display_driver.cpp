/*
 * Encodes frames and register words into one shared buffer, which a DMA channel feeds to OCTOSPI1.
 * Initialisation sends the configuration and a black frame by polling. After that a frame is only
 * armed here, and the scan's interrupt starts it at the beginning of a pass. The DMA's completion
 * interrupt counts the start frames, switches the scan lines on after the last of them and reports
 * later frames to the callback. From arming until that interrupt the buffer belongs to the DMA.
 */
#include "applications/services/front_display/front_display_driver.h"

#include "applications/services/front_display/front_display_scan.h"
#include "applications/services/front_display/led_encoding.h"
#include "lib/vesk/vesk.h"
#include "platform/octospi.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/dma.h"
#include "vesk_hal/resources.h"

#include <atomic>
#include <optional>

namespace dma = platform::dma;
namespace octospi = platform::octospi;

namespace {

constexpr float kGamma = 2.8F;
// Counted by the completion interrupt, so the black frame of the initialisation, which is polled,
// is not among them.
constexpr uint32_t kStartFrames = 11;
constexpr uint32_t kStartFrameGapMs = 5;
// One less than the start frames, so the last of those goes out without a vsync.
constexpr uint32_t kFramesWithVsync = 10;
/// LE high for three clocks, with no data.
constexpr uint8_t kVsync = 0xA8;

constexpr std::array kPins{&gpio_front_display_sdi_ospi_d0, &gpio_front_display_le_ospi_d1,
                           &gpio_front_display_dclk_ospi_clk};

// The configuration words, with the fields that are not 0.

struct LedDriverCfg1 {
    uint16_t data_mapping_en;
    uint16_t scan_line; ///< The number of the last one.

    // The implicit conversion lets the struct stand where a register value is expected: 3 << 4 |
    // 23 << 8 is 0x1730.
    constexpr operator uint16_t() const {
        return static_cast<uint16_t>(data_mapping_en << 4 | scan_line << 8);
    }
};

struct LedDriverCfg2 {
    uint16_t text_ghost_opt_dis = 1;
    uint16_t igain = 255;
    uint16_t i_div4n = 1;
    uint16_t blanking;

    // Nothing masks the fields, so a value that is too wide spills into its neighbour; igain has
    // the eight bits from 1 to 8. The defaults make 0x3FF, and a blanking of 23 adds 0x5C00, which
    // gives 0x5FFF.
    constexpr operator uint16_t() const {
        return static_cast<uint16_t>(text_ghost_opt_dis | igain << 1 | i_div4n << 9 |
                                     blanking << 10);
    }
};

struct LedDriverCfg3 {
    uint16_t test_cfg;
    uint16_t up_sel;
    uint16_t pwm_add;
    uint16_t reg_en;
    uint16_t test_12_14;

    constexpr operator uint16_t() const {
        return static_cast<uint16_t>(test_cfg | up_sel << 2 | pwm_add << 4 | reg_en << 8 |
                                     test_12_14 << 12);
    }
};

struct LedDriverCfg4 {
    uint16_t mapping_en;
    uint16_t pwm_add_en;

    constexpr operator uint16_t() const {
        return static_cast<uint16_t>(mapping_en | pwm_add_en << 14);
    }
};

struct RegisterWrite {
    LedDriverCommand command;
    LedRegisterValues values;
};

constexpr LedRegisterValues for_all_colors(uint16_t value) {
    return {value, value, value};
}

constexpr std::array<RegisterWrite, 5> kConfiguration{{
    {LedDriverCmdWriteCfg1, for_all_colors(LedDriverCfg1{.data_mapping_en = 3, .scan_line = 23})},
    {LedDriverCmdWriteCfg2,
     {LedDriverCfg2{.blanking = 31}, LedDriverCfg2{.blanking = 28}, LedDriverCfg2{.blanking = 23}}},
    {LedDriverCmdWriteCfg3,
     for_all_colors(
         LedDriverCfg3{.test_cfg = 3, .up_sel = 1, .pwm_add = 15, .reg_en = 1, .test_12_14 = 4})},
    {LedDriverCmdWriteCfg4, for_all_colors(LedDriverCfg4{.mapping_en = 1, .pwm_add_en = 1})},
    {LedDriverCmdEnOp, {}},
}};

struct FrontDisplayDriver {
    std::array<uint8_t, kLedFrameStreamSize> spi_buf{};
    LedGammaTable gamma_lut{};
    std::optional<dma::Channel> dma_channel; ///< None while not initialised.
    std::atomic<uint32_t> refresh_count = 0; ///< Of the start frames that have ended.
    uint32_t vsync_count = 0;
    FrontDisplayCallback load_done_callback = nullptr;
    void* callback_context = nullptr;
};

// Shared by the display's thread, the DMA interrupt and the scan's interrupt. The start loop polls
// refresh_count while the DMA interrupt raises it, hence the atomic.
FrontDisplayDriver led_driver;

void octospi_dma_tc_irq(void*) {
    const dma::Channel channel = *led_driver.dma_channel;
    if (!(dma::enabled_interrupts(channel) & dma::flags(channel) & dma::kComplete)) return;
    // The flag itself stays set until prepare_transfer clears it, so masking the interrupt is what
    // keeps it from firing again.
    dma::disable_interrupts(channel, dma::kComplete);
    // The count stops at 11. The eleventh completion lights the matrix and is not reported; the
    // callback hears of the twelfth and later ones.
    if (led_driver.refresh_count < kStartFrames) {
        if (++led_driver.refresh_count == kStartFrames) front_display_scan_output_enable(true);
    } else if (led_driver.load_done_callback) {
        led_driver.load_done_callback(led_driver.callback_context);
    }
}

void init_octospi() {
    vesk_hal_bus_enable(VeskHalBusOCTOSPI1);
    vesk_hal_bus_enable(VeskHalBusOCTOSPIM);
    octospi::configure({.prescaler = 8, .data_lines = 2, .dma = true});
    octospi::route_to_port(1);
    octospi::enable();
    for (const GpioPin* pin : kPins) {
        vesk_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                              GpioAltFn10OCTOSPI1);
    }
}

void init_dma() {
    dma::Channel channel = 0;
    vesk_check(vesk_hal_dma_allocate_gpdma_channel(&channel));
    led_driver.dma_channel = channel;
    dma::configure(channel, {.request = octospi::kDmaRequest, .priority = dma::Priority::High});
    vesk_hal_interrupt_set_isr_ex(vesk_hal_dma_get_gpdma_interrupt_id(channel),
                                  VeskHalInterruptPriorityHighest, octospi_dma_tc_irq, nullptr);
}

void prepare_transfer(size_t size) {
    dma::reset(*led_driver.dma_channel);
    dma::clear_flags(*led_driver.dma_channel, dma::kComplete);
    dma::set_source(*led_driver.dma_channel, led_driver.spi_buf.data(), size);
}

void send_and_wait(size_t size) {
    // Polling works before the scan runs. The completion interrupt is not enabled here, so
    // refresh_count does not move.
    prepare_transfer(size);
    front_display_driver_send_buf_start();
    while (!(dma::flags(*led_driver.dma_channel) & dma::kComplete)) {
    }
}

void front_display_driver_send_buffer() {
    prepare_transfer(kLedFrameStreamSize);
    dma::enable_interrupts(*led_driver.dma_channel, dma::kComplete);
    // This has to come last: from here on the scan's interrupt may start the channel, so the
    // source and the completion interrupt must be in place.
    front_display_scan_data_sync_enable();
}

void led_driver_write_reg(const RegisterWrite& write) {
    // Uses only the first 40 bytes of the frame buffer. They are free again for the next register
    // because send_and_wait returns after the transfer.
    led_driver_encode_reg(std::span{led_driver.spi_buf}.first<kLedRegisterStreamSize>(),
                          write.command, write.values);
    send_and_wait(kLedRegisterStreamSize);
}

void front_display_driver_send_init() {
    for (const RegisterWrite& write : kConfiguration) led_driver_write_reg(write);
}

} // namespace

void front_display_driver_init(uint8_t brightness) {
    led_driver.refresh_count = 0;
    led_driver.vsync_count = 0;
    front_display_driver_set_update_callback(nullptr, nullptr);
    front_display_driver_set_brightness(brightness);
    init_octospi();
    init_dma();
    front_display_driver_send_init();
    // The last register write is still at the head of the buffer and must not go out as pixels.
    led_driver_encode_empty_buffer(led_driver.spi_buf);
    send_and_wait(kLedFrameStreamSize);
}

void front_display_driver_deinit() {
    if (!led_driver.dma_channel) return;
    vesk_hal_dma_free_gpdma_channel(*led_driver.dma_channel);
    led_driver.dma_channel.reset();
    for (const VeskHalBus bus : {VeskHalBusOCTOSPI1, VeskHalBusOCTOSPIM}) {
        vesk_hal_bus_reset(bus);
        vesk_hal_bus_disable(bus);
    }
    for (const GpioPin* pin : kPins) {
        vesk_hal_gpio_init(pin, GpioModeInput, GpioPullDown, GpioSpeedLow);
    }
}

void front_display_driver_set_update_callback(FrontDisplayCallback callback, void* context) {
    led_driver.load_done_callback = callback;
    led_driver.callback_context = context;
}

void front_display_driver_start() {
    led_driver_encode_empty_buffer(led_driver.spi_buf);
    for (uint32_t sent = 0; sent < kStartFrames; ++sent) {
        // All the frames sent so far must have ended before the channel is set up again. The delay
        // comes ahead of the check, so each frame is preceded by at least 5 ms, and 11 x 5 makes
        // 55. With the scan stopped, the wait ahead of the second frame would never end.
        do {
            vesk_delay_ms(kStartFrameGapMs);
        } while (led_driver.refresh_count < sent);
        front_display_driver_send_buffer();
    }
}

void front_display_driver_send_frame(const uint8_t* frame) {
    // Writes straight into the memory that the DMA reads, so a transfer still running would send a
    // mixture of two frames.
    led_driver_encode_frame(led_driver.spi_buf, frame, led_driver.gamma_lut);
    front_display_driver_send_buffer();
}

void front_display_driver_set_brightness(uint8_t brightness) {
    front_display_gamma_lut_generate(led_driver.gamma_lut, brightness, kGamma);
}

// The scan's interrupt calls this just before it enables the DMA, so the pulse precedes the first
// word of the frame. The count starts again with each initialisation.
void front_display_driver_vsync_trig() {
    if (led_driver.vsync_count == kFramesWithVsync) return;
    ++led_driver.vsync_count;
    octospi::write(kVsync);
}

void front_display_driver_send_buf_start() {
    dma::enable(*led_driver.dma_channel);
}
