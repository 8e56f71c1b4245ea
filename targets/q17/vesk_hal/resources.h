/// What each pin of the board is wired to.
#pragma once

#include "vesk_hal/gpio.h"

// Front LED matrix
inline constexpr GpioPin gpio_front_display_power_en{GpioPort::B, 1U << 12};
// The second member is a mask with one bit set, not a pin number: 1U << 1 stands for pin 1, here
// PB1.
inline constexpr GpioPin gpio_front_display_sdi_ospi_d0{GpioPort::B, 1U << 1};
inline constexpr GpioPin gpio_front_display_le_ospi_d1{GpioPort::B, 1U << 0};
inline constexpr GpioPin gpio_front_display_dclk_ospi_clk{GpioPort::B, 1U << 10};
inline constexpr GpioPin gpio_front_display_gclk{GpioPort::B, 1U << 2};
inline constexpr GpioPin gpio_front_display_scan_latch{GpioPort::A, 1U << 1};
inline constexpr GpioPin gpio_front_display_scan_clk{GpioPort::B, 1U << 13};
// The scan latch, clock and data lie on ports A, B and C, so no single port write can change them
// together.
inline constexpr GpioPin gpio_front_display_scan_sdi{GpioPort::C, 1U << 1};

// Back OLED
inline constexpr GpioPin gpio_back_display_vcc_en{GpioPort::C, 1U << 0};
inline constexpr GpioPin gpio_back_display_spi_sclk{GpioPort::A, 1U << 5};
inline constexpr GpioPin gpio_back_display_spi_sdin{GpioPort::A, 1U << 7};
inline constexpr GpioPin gpio_back_display_cs{GpioPort::A, 1U << 6};
// On port C, while the clock, data and select lines of this display are on port A.
inline constexpr GpioPin gpio_back_display_dc{GpioPort::C, 1U << 4};
inline constexpr GpioPin gpio_back_display_fr{GpioPort::C, 1U << 5};

// Co-processor: reset, boot select, the link, and its log and boot loader
inline constexpr GpioPin gpio_917_rst{GpioPort::A, 1U << 4};
// The reset code drives this low to start the boot loader, and leaves it undriven afterwards.
inline constexpr GpioPin gpio_917_swo{GpioPort::C, 1U << 7};
inline constexpr GpioPin gpio_usart1_tx{GpioPort::B, 1U << 6};
inline constexpr GpioPin gpio_usart1_rx{GpioPort::B, 1U << 7};
// With CTS below, this gives the USART1 link hardware flow control; USART2 has only its two data
// lines.
inline constexpr GpioPin gpio_usart1_rts{GpioPort::B, 1U << 3};
inline constexpr GpioPin gpio_usart1_cts{GpioPort::B, 1U << 4};
inline constexpr GpioPin gpio_usart2_tx{GpioPort::A, 1U << 2};
inline constexpr GpioPin gpio_usart2_rx{GpioPort::A, 1U << 3};

// Log console
inline constexpr GpioPin gpio_log_usart_tx{GpioPort::C, 1U << 3};
inline constexpr GpioPin gpio_log_usart_rx{GpioPort::C, 1U << 2};

// Audio
inline constexpr GpioPin gpio_i2s_sck{GpioPort::A, 1U << 8};
inline constexpr GpioPin gpio_i2s_fs{GpioPort::A, 1U << 9};
inline constexpr GpioPin gpio_i2s_sd{GpioPort::A, 1U << 10};
// The one pin in this list on port H, so audio depends on that port's clock too.
inline constexpr GpioPin gpio_audio_en{GpioPort::H, 1U << 3};

// USB
inline constexpr GpioPin gpio_usb_dm{GpioPort::A, 1U << 11};
inline constexpr GpioPin gpio_usb_dp{GpioPort::A, 1U << 12};
inline constexpr GpioPin gpio_ucpd_cc1{GpioPort::A, 1U << 15};
inline constexpr GpioPin gpio_ucpd_cc2{GpioPort::B, 1U << 15};

// Charger and light sensor
inline constexpr GpioPin gpio_i2c_scl{GpioPort::B, 1U << 8};
inline constexpr GpioPin gpio_i2c_sda{GpioPort::B, 1U << 9};
inline constexpr GpioPin gpio_bq25798_irq{GpioPort::C, 1U << 6};

// Card
inline constexpr GpioPin gpio_sd_card_d0{GpioPort::C, 1U << 8};
inline constexpr GpioPin gpio_sd_card_d1{GpioPort::C, 1U << 9};
inline constexpr GpioPin gpio_sd_card_d2{GpioPort::C, 1U << 10};
inline constexpr GpioPin gpio_sd_card_d3{GpioPort::C, 1U << 11};
inline constexpr GpioPin gpio_sd_card_ck{GpioPort::C, 1U << 12};
// The command line is on port D and the rest of the card on port C, so the card needs both ports
// clocked.
inline constexpr GpioPin gpio_sd_card_cmd{GpioPort::D, 1U << 2};

/// Clocks the GPIO ports and enables the sixteen external interrupt lines.
void vesk_hal_resources_init_early();
// Stops the port clocks only; the external interrupt lines stay enabled and keep their vectors.
void vesk_hal_resources_deinit_early();
