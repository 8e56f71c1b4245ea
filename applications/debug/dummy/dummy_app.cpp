/*
 * Sets up a centred label on both displays and a key that plays a fixed sound file, all in the
 * scene's constructor.
 */
#include "applications/debug/dummy/dummy_app.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/audio/audio.h"
#include "applications/services/gui/modules/label.h"

namespace {

struct Dummy : AppScene<SingleSceneApp> {
    explicit Dummy(SingleSceneApp& app) : AppScene{app} {
        on_keys({InputKeyStart}, [this] { audio_play_file(audio.get(), "/ext/audio/test.snd"); });
        const Both<Label> labels = on_both(label_alloc);
        labels.each(label_set_text, app.argument ? app.argument : "Hello There");
        labels.each(widget_set_align, AlignCenter);
    }

    bool on_back() override { return app.argument != nullptr; }

    // Members are built before the constructor's body runs, so the record is open before the key
    // handler that uses it exists.
    vesk::Record<Audio> audio{"audio"};
};

} // namespace

int32_t dummy_app(void* argument) {
    return run_single_scene<Dummy>(argument);
}
