/// Gives the graphics engine its clock, log, files and render thread.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/os_layer.h"
#include "lib/gfx/port.h"
#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

/// The engine's view of the card. Opens the record "storage" for good.
const gfx::FileDriver& lv_storage_driver_init();

/// Starts the engine. There is one, and it lasts until the next reset.
class GfxPort : vesk::Pinned {
public:
    GfxPort();
    ~GfxPort();

private:
    static void render(const std::function<void()>& job);
    [[noreturn]] void serve_jobs();

    /// The default font is there once the registry is.
    vesk::Record<FontRegistry> fonts_{RECORD_FONT_REGISTRY};
    const std::function<void()>* job_ = nullptr;
    lv_thread_sync_t job_ready_;
    lv_thread_sync_t job_done_;
    lv_thread_t renderer_;
};
