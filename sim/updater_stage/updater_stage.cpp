/*
 * Loading only stores the image; the jump to the base of SRAM calls start(), which writes the
 * image out and arms a timer, and the timer's end runs the tool on the card image and resets the
 * machine, whether or not the tool succeeded.
 */
#include "sim/updater_stage/updater_stage.h"

#include "platform/memory.h"
#include "sim/core/cpu.h"
#include "sim/core/machine.h"
#include "sim/core/state_folder.h"

namespace sim {
namespace {

constexpr Time kWorkTime = 500_ms;

} // namespace

UpdaterStage::UpdaterStage() {
    machine::on_jump(platform::memory::kSramBase, [this] { start(); });
}

void UpdaterStage::start() {
    ++starts_;
    write_state_file("updater-stage.bin", image_);
    work_.start(kWorkTime);
}

void UpdaterStage::finish() {
    if (run_tool("kelmo-updater-stage", {state_path("card.img")})) ++installed_;
    machine::reset();
}

void UpdaterStage::on_stop(bool power_lost) {
    // Only a loss of power cancels an installation under way.
    if (power_lost) work_.stop();
}

void UpdaterStage::describe(Report& report) const {
    report.add("updater_stage", Report{}.add("starts", starts_).add("installed", installed_));
}

} // namespace sim

void platform::memory::move_to_sram_base(std::span<const std::byte> image) {
    const sim::Access access;
    sim::get<sim::UpdaterStage>().load(image);
}
