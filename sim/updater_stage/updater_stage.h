/// Plays the part of the updater stage, the separate image in SRAM that installs an update.
///
/// The image is kept as `updater-stage.bin` in the state folder, but not executed. Instead
/// tools/updater_stage does its work on the card, and the microcontroller is reset.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "sim/core/clock.h"
#include "sim/core/part.h"

namespace sim {

class UpdaterStage : public Part {
public:
    UpdaterStage();

    /// The firmware's heap is not at its real address, so SRAM's first bytes are kept here.
    void load(std::span<const std::byte> image) { image_.assign(image.begin(), image.end()); }

    void on_stop(bool power_lost) override;
    void describe(Report& report) const override;

private:
    void start();
    void finish();

    std::vector<std::byte> image_;
    Timer work_{[this] { finish(); }};
    unsigned starts_ = 0;
    unsigned installed_ = 0;
};

} // namespace sim
