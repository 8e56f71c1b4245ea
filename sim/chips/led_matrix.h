/// The front panel: the LED drivers on OCTOSPI1, and the row stage that TIM5, TIM8 and SPI2 run.
///
/// The scan causes no event for each line. The end of a pass is scheduled only while the firmware
/// waits for it, and the line patterns are read from the DMA's block when the picture is taken.
#pragma once

#include "sim/chips/led_chain.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/octospi.h"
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

    void on_stop(bool power_lost) override;
    void describe(Report& report) const override;

private:
    bool scanning() const;
    void follow_scan();

    Timers& timers_;
    Pin& power_ = pin("PB12");
    DmaRequest& scan_request_;
    Timer pass_end_;
    LedChain chain_;
};

} // namespace sim
