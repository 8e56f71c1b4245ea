/*
 * Reports how many times faster than real time the simulated firmware runs, first with the GUI
 * idle and then with both displays busy. Each test starts the GUI, builds its load, and only then
 * calls `report_speed`, which lets the firmware sleep for `kSeconds` and times that sleep on the
 * host's clock.
 */
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "sim/chips/led_matrix.h"
#include "tests/bench/stopwatch.h"
#include "tests/support/gui.h"

namespace {

constexpr uint32_t kSeconds = 60;

void report_speed(const char* figure) {
    // The delay counts firmware time and the stopwatch real time: 60 firmware seconds that pass in
    // 2 real ones are reported as 30.
    bench::report(figure, kSeconds / bench::seconds([] { vesk_delay_ms(kSeconds * 1000); }));
}

} // namespace

FIRMWARE_TEST(Displays, Idle) {
    test::start_gui();
    report_speed("idle");
}

/// The front as busy as the timer makes it, at every refresh, and its mirror image on the back.
FIRMWARE_TEST(Displays, Animated) {
    test::start_gui();
    {
        // Released at the end of this block, before the measurement, so that the GUI is not locked
        // out while it is timed.
        const GuiLock lock;
        Widget* front = test::root(GuiDisplayIdFront);
        anim_player_set_source(anim_player_alloc(front),
                               "/ext/apps_assets/shared/animations/wave_invitation_72x16.anim");
        widget_alloc(front)
            ->set_background(gfx::white)
            .set(gfx::prop::bg_gradient, gfx::GradientDirection::Horizontal)
            .set(gfx::prop::blend_mode, gfx::BlendMode::Multiply);
        auto* label = gfx::create<gfx::Label>(widget_alloc(front));
        label->set_text("24:59 LEFT");
        label->animate("slide",
                       {.to = 60, .duration = 500, .repeat = true, .apply = [label](int32_t x) {
                            label->set_pos(x, 0);
                        }});
        mirror_card_alloc(test::root(GuiDisplayIdBack));
    }
    report_speed("animated");
    // Frames per firmware second, not per real one, so the host's speed does not enter into it.
    bench::report("fps", sim::get<sim::LedMatrix>().chain().frames() / double{kSeconds});
}
