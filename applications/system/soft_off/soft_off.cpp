/*
 * Plays one animation through on the front window and, once it has ended, releases a lock on low
 * power that the scene then owes back until it is destroyed.
 */
#include "applications/system/soft_off/soft_off.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/loader/loader.h"
#include "applications/services/low_power/low_power.h"

namespace {

constexpr char kTurnOffPath[] = "/ext/apps_assets/soft_off/animations/turn_off_72x16.anim";

class SoftOffScene : public AppScene<SingleSceneApp> {
public:
    explicit SoftOffScene(SingleSceneApp& app) : AppScene{app} {
        loader_set_priority(vesk::Record<Loader>{"loader"}.get(), 0);

        // Held to the end of the constructor, so that setting up and starting the player happen
        // under one lock.
        const GuiLock lock;
        AnimPlayer* player = anim_player_alloc(front_window());
        anim_player_set_source(player, kTurnOffPath);
        anim_player_play_once(player, deferred([this] { fall_asleep(); }));
    }

    ~SoftOffScene() override {
        // Without the flag, leaving before the animation ends would lock without a matching
        // unlock.
        if (is_asleep_) low_power_lock(low_power_.get());
    }

    bool on_back() override { return true; }

private:
    void fall_asleep() {
        low_power_unlock(low_power_.get());
        is_asleep_ = true;
    }

    vesk::Record<LowPower> low_power_{"low_power"};
    bool is_asleep_ = false;
};

} // namespace

int32_t soft_off_app(void* argument) {
    return run_single_scene<SoftOffScene>(argument);
}
