/*
 * Builds a single status scene from the launch argument, with a greeting in its place when that
 * pointer is null.
 */
#include "applications/system/message/message.h"

#include "applications/app_frame/app_frame.h"

namespace {

struct MessageScene : AppScene<SingleSceneApp> {
    explicit MessageScene(SingleSceneApp& app) : AppScene{app} {
        show_status(*this, kInfoIcon, app.argument ? app.argument : "Hello There");
    }
};

} // namespace

int32_t message_app(void* argument) {
    return run_single_scene<MessageScene>(argument);
}
