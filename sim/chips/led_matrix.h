/// The front panel: the LED drivers on OCTOSPI1, and the row stage that TIM5, TIM8 and SPI2 run.
///
/// The scan causes no event for each line. The row stage catches up when somebody looks: the
/// firmware at the scan's DMA channel, the panel at the picture, and the end of a pass while the
/// firmware waits for it. It then moves the bytes of the lines gone by from the DMA through SPI2
/// into the 74HC595, at the times when they would have gone, and keeps what each latch took in.
#pragma once

#include <optional>
#include <vector>

#include "sim/chips/led_chain.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/octospi.h"
#include "sim/mcu/spi.h"
#include "sim/mcu/tim.h"

namespace sim {

class LedMatrix : public Part {
public:
    static constexpr unsigned kWidth = 72;
    static constexpr unsigned kHeight = 16;

    /// Red, green and blue of each pixel, row by row from the top left.
    template <class Level>
    using Image = std::array<Level, kWidth * kHeight * 3>;

    LedMatrix(Octospi& octospi, Timers& timers);

    /// Whether any LED can shine: supply, configured drivers, clocks and a scan line.
    bool lit() const;
    /// How long each LED is on, of 65535; zeroes while the matrix is not lit.
    Image<uint16_t> duty() const;
    /// The same as the eye sees it, which at full brightness is what the firmware meant to show.
    Image<uint8_t> picture() const;
    const LedChain& chain() const { return chain_; }
    /// What the 74HC595 held in the last scan of each line; empty for a line not scanned yet.
    const std::array<std::optional<uint8_t>, LedChain::kLines>& row_patterns() const;

    void on_stop(bool power_lost) override;
    void describe(Report& report) const override;

private:
    /// Whether the row stage gets bytes from the DMA through SPI2.
    bool streaming() const;
    /// Whether each burst waits for TIM5's update, as the row stage needs.
    bool triggered() const;
    /// When the latch rises in the line that begins with update `number`, if it is wired.
    std::optional<Time> latch_time(uint64_t number) const;
    /// Moves every line up to now through the row stage.
    void catch_up() const;
    void catch_up_triggered(Time until) const;
    void catch_up_streamed(Time until) const;
    /// Takes `count` bytes from the DMA into the 74HC595.
    void shift_in(size_t count) const;
    /// Takes `count` bytes from the DMA that leave no trace.
    void skip(uint64_t count) const;
    void take_latch(uint64_t number) const;
    std::optional<Time> next_pass_end() const;
    void follow_scan();

    Timers& timers_;
    Pin& power_ = pin("PB12");
    DmaRequest& scan_request_;
    Timer pass_end_;
    LedChain chain_;

    // The row stage, which changes whenever somebody looks.
    /// The 74HC595 shifts its serial input in on the rising edge of its shift clock, and copies the
    /// last eight bits to its outputs on the rising edge of its latch clock.
    mutable SpiShiftRegister shift_register_;
    mutable std::vector<uint8_t> shifted_; ///< Bytes through the register, which nobody reads.
    mutable uint8_t storage_ = 0;
    mutable std::array<std::optional<uint8_t>, LedChain::kLines> row_patterns_{};
    mutable uint64_t updates_done_ = 0;  ///< Of TIM5 since its start, moved through the stage.
    mutable Time stream_start_ = kNever; ///< Of bytes that no trigger holds back.
    mutable uint64_t streamed_ = 0;      ///< Bytes taken since then.
    mutable Time caught_up_ = 0;
};

} // namespace sim
