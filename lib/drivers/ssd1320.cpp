#include "lib/drivers/ssd1320.h"

#include <algorithm>
#include <array>
#include <span>

#include "lib/vesk/vesk.h"
#include "vesk_hal/resources.h"

namespace {

constexpr const VeskHalSpiBusHandle* kBus = &vesk_hal_spi_bus_handle_back_display;

constexpr uint8_t kSetContrast = 0x81;
constexpr uint8_t kDisplayOff = 0xAE;
constexpr uint8_t kDisplayOn = 0xAF;
constexpr uint8_t kSetGrayscaleTable = 0xBE;

constexpr uint8_t kMaxParameters = 15;
constexpr uint8_t kTableDelay = 254;
constexpr uint8_t kTableEnd = 255;

// clang-format off
constexpr uint8_t display_init_table_ssd1320[] = {
    0, kDisplayOff,
    1, 0xD5, 0x22,             // clock divider and oscillator frequency
    1, 0xA8, 0x4F,             // multiplex ratio: 80 rows
    1, 0xD3, 0x78,             // display offset
    1, 0xA2, 0x00,             // start line
    0, 0xA1,                   // segment re-map
    0, 0xC0,                   // COM scan direction
    1, 0xDA, 0x32,             // COM pin configuration
    1, kSetContrast, 0x27,
    1, 0xBC, 0x0C,             // pre-charge voltage
    1, 0xD9, 0x62,             // pre-charge period
    1, 0xDB, 0x30,             // VCOMH deselect level
    1, 0xAD, 0x10,             // IREF selection
    3, 0xD8, 0xD5, 0xF0, 0x21, // display enhancement
    15, kSetGrayscaleTable,
        0x02, 0x04, 0x07, 0x0A, 0x0E, 0x12, 0x16, 0x1B, 0x1F, 0x24, 0x29, 0x2F, 0x34, 0x3A, 0x3F,
    1, 0x20, 0x00,             // horizontal addressing
    0, 0xA4,                   // show what the RAM holds
    0, 0xA6,                   // not inverted
    kTableEnd,
};
// clang-format on

/// All 80 columns of two pixels, and all rows of the RAM, of which the panel shows the first 80.
constexpr uint8_t kWindowCommand[] = {0x21, 0x00, 0x4F, 0x22, 0x00, 0x9F};

void transmit(const VeskHalSpiBusHandle* handle, std::span<const uint8_t> bytes) {
    vesk_hal_spi_bus_tx(handle, bytes.data(), bytes.size(), VeskWaitForever);
}

void send(std::span<const uint8_t> command) {
    ssd1320_send_command(kBus, command.data(), command.size());
}

/// Rewinds the controller's write position, and switches to pixel data.
void begin_frame() {
    vesk_hal_gpio_write(&gpio_back_display_dc, false);
    transmit(kBus, kWindowCommand);
    vesk_hal_gpio_write(&gpio_back_display_dc, true);
}

} // namespace

void ssd1320_init() {
    vesk_hal_gpio_init(&gpio_back_display_vcc_en, GpioModeOutputPushPull, GpioPullNo,
                       GpioSpeedMedium);
    vesk_hal_gpio_write(&gpio_back_display_vcc_en, false);
    vesk_hal_gpio_write(&gpio_back_display_dc, true);
    vesk_hal_gpio_init(&gpio_back_display_dc, GpioModeOutputPushPull, GpioPullUp, GpioSpeedMedium);
    vesk_delay_ms(1);

    ssd1320_send_init_sequence(display_init_table_ssd1320, sizeof display_init_table_ssd1320);
    ssd1320_clear();

    vesk_hal_gpio_write(&gpio_back_display_vcc_en, true);
    vesk_delay_ms(5);
    ssd1320_sleep_mode(false);
    vesk_delay_ms(10);
}

void ssd1320_send_command(const VeskHalSpiBusHandle* handle, const uint8_t* bytes, size_t len) {
    vesk_hal_gpio_write(&gpio_back_display_dc, false);
    const VeskHalSpiGuard bus{handle};
    transmit(handle, {bytes, len});
}

void ssd1320_send_init_sequence(const uint8_t* table, size_t len) {
    std::span rest{table, len};
    const auto take = [&](size_t count) {
        vesk_check(count <= rest.size());
        const auto taken = rest.first(count);
        rest = rest.subspan(count);
        return taken;
    };

    for (uint8_t kind = take(1)[0]; kind != kTableEnd; kind = take(1)[0]) {
        if (kind == kTableDelay) {
            vesk_delay_ms(take(1)[0]);
        } else {
            vesk_check(kind <= kMaxParameters);
            send(take(kind + 1U));
        }
    }
}

void ssd1320_clear() {
    constexpr std::array<uint8_t, 32> kBlack{};
    const VeskHalSpiGuard bus{kBus};
    begin_frame();
    for (size_t sent = 0; sent < kSsd1320FrameSize; sent += kBlack.size()) transmit(kBus, kBlack);
}

void ssd1320_draw(const uint8_t* buffer) {
    const VeskHalSpiGuard bus{kBus};
    begin_frame();
    transmit(kBus, {buffer, kSsd1320FrameSize});
}

void ssd1320_set_contrast(uint8_t value) {
    send(std::array{kSetContrast, value});
}

void ssd1320_set_grayscale_table(const SSD1320GrayscaleTable* table) {
    std::array<uint8_t, 1 + sizeof table->data> command{kSetGrayscaleTable};
    std::copy(std::begin(table->data), std::end(table->data), command.begin() + 1);
    send(command);
}

void ssd1320_sleep_mode(bool sleep) {
    vesk_hal_gpio_write(&gpio_back_display_vcc_en, !sleep);
    send(std::array{sleep ? kDisplayOff : kDisplayOn});
}
