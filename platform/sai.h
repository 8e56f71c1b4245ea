/// Block A of the serial audio interface SAI1, as a master transmitter.
#pragma once

#include <cstdint>

namespace platform::sai {

/// The frame rate is the kernel clock / (256 * `master_clock_divider`).
struct Config {
    uint8_t master_clock_divider = 0;
    uint8_t data_bits = 8;
    bool mono = false; ///< Sends each sample in both slots.
    bool data_changes_on_falling_edge = false;
    uint8_t frame_bits = 8;
    uint8_t slots = 1;
    uint8_t sync_bits = 1;
    bool sync_active_low = true;
    bool sync_one_bit_early = false;
};

/// Makes the block independent of the other blocks' clocks.
void clear_global_config();
/// Only while the block is disabled. The FIFO asks for data when empty; nothing is companded.
void configure(const Config& config);
void set_pdm(bool enabled);
void set_dma(bool enabled);

/// Takes effect at the end of a frame.
void set_enabled(bool enabled);
bool is_enabled();

} // namespace platform::sai
