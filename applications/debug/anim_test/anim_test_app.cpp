/*
 * Puts two animation players on the front window and slides the second one sideways. The
 * constructor binds the keys and builds both players under the GUI lock; its last step, move(0),
 * applies the start offset through the same code that the keys use later.
 */
#include "applications/debug/anim_test/anim_test_app.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/gui/modules/anim_player.h"

namespace {

// Offsets and steps are in tenths of a pixel.
constexpr int32_t kFineStep = 1;
constexpr int32_t kCoarseStep = 10;

class AnimTestApp : public AppScene<SingleSceneApp> {
public:
    explicit AnimTestApp(SingleSceneApp& app) : AppScene{app} {
        on_keys({InputKeyUp}, [this] { move(step_); });
        on_keys({InputKeyDown}, [this] { move(-step_); });
        on_keys({InputKeyOk}, [this] { step_ = step_ == kFineStep ? kCoarseStep : kFineStep; });

        const GuiLock lock;
        anim_player_set_source(anim_player_alloc(front_window()),
                               "/assets/animations/tracks_72x16.anim");
        train_ = anim_player_alloc(front_window());
        widget_set_max_size(train_, 72, 15);
        anim_player_set_source_ex(train_, "/assets/animations/train_203x15.anim",
                                  AnimPlayerOptionIntermediateInternalBuffer);
        move(0);
    }

private:
    // The offset is kept as a whole number of tenths and divided only here, so repeated fine steps
    // add up exactly: -1900 is -190.0 pixels, and one coarse step up from there gives -189.0.
    void move(int32_t distance) {
        offset_ += distance;
        const GuiLock lock;
        anim_player_set_offset(train_, static_cast<float>(offset_) / 10, 0);
    }

    AnimPlayer* train_ = nullptr;
    int32_t step_ = kFineStep;
    int32_t offset_ = -1900;
};

} // namespace

int32_t anim_test_app(void* argument) {
    return run_single_scene<AnimTestApp>(argument);
}
