/// The SSD1320 controller of the back OLED: 160 x 80 pixels of 16 grey levels. For one thread;
/// every call blocks until its bytes are out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk_hal/spi.h"

/// Row by row, two pixels a byte, the left one in the low nibble.
constexpr size_t kSsd1320FrameSize = 160 * 80 / 2;

/// The pulse widths of grey levels 1 to 15.
struct SSD1320GrayscaleTable {
    uint8_t data[15];
};

/// Configures the controller and lights the panel, all black. Takes about 20 ms.
void ssd1320_init();

void ssd1320_clear();
/// `buffer` holds `kSsd1320FrameSize` bytes.
void ssd1320_draw(const uint8_t* buffer);

void ssd1320_set_contrast(uint8_t value);
void ssd1320_set_grayscale_table(const SSD1320GrayscaleTable* table);
/// Switches the display and the panel's supply; picture and settings stay.
void ssd1320_sleep_mode(bool sleep);

void ssd1320_send_command(const VeskHalSpiBusHandle* handle, const uint8_t* bytes, size_t len);
/// Plays a table of entries: a byte L of at most 15 and a command of L + 1 bytes; 254 and a delay
/// in milliseconds; or 255, the end.
void ssd1320_send_init_sequence(const uint8_t* table, size_t len);
