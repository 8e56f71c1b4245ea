/// Gives the graphics engine its clock, log, files and render thread.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "lib/gfx/port.h"
#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

/// Wakes one waiting thread. A signal that comes before the wait is remembered, once.
struct lv_thread_sync_t {
    VeskThreadId sync_thread = nullptr;
    bool sync_pending = false;
};

void lv_thread_sync_wait(lv_thread_sync_t* sync);
void lv_thread_sync_signal(lv_thread_sync_t* sync);

/// The engine's view of the card. Opens the record "storage" for good.
const gfx::FileDriver& lv_storage_driver_init();

/// Starts the engine. There is one, and it lasts until the next reset.
class GfxPort : vesk::Pinned {
public:
    GfxPort();

private:
    static void render(const std::function<void()>& job);
    [[noreturn]] void serve_jobs();

    /// The default font is there once the registry is.
    vesk::Record<FontRegistry> fonts_{RECORD_FONT_REGISTRY};
    const std::function<void()>* job_ = nullptr;
    lv_thread_sync_t job_ready_;
    lv_thread_sync_t job_done_;
    vesk::Thread renderer_{"swdraw", 4096, [this] { serve_jobs(); }, VeskThreadPriorityHigh};
};
