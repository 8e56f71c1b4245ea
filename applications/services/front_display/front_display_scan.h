/// The row scan of the LED matrix, which runs without the processor: TIM5 beats out the scan
/// lines, TIM8 clocks the drivers' PWM during each, and a circular DMA feeds the line patterns
/// through SPI2 to a 74HC595. For the front display's thread, except where noted.
#pragma once

/// Leaves every line off.
void front_display_scan_init();
/// Does nothing when the scan is not initialised.
void front_display_scan_deinit();
void front_display_scan_start();

/// Takes effect within one pass over the lines. Also from an interrupt.
void front_display_scan_output_enable(bool enable);

/// Has the driver's armed frame started at the beginning of the next pass, once.
void front_display_scan_data_sync_enable();
