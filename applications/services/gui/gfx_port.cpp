/*
 * Connects the graphics library to the system's clock, log, heap and storage, and gives it a
 * thread of its own for rendering. The caller of render leaves a pointer to its job, signals the
 * thread and sleeps until the job is done.
 */
#include "applications/services/gui/gfx_port.h"

namespace {

constexpr char TAG[] = "Gui";
constexpr size_t kRendererStackSize = 4096;

GfxPort* the_port = nullptr;

void gui_log_callback(gfx::LogLevel level, std::string_view line) {
    constexpr VeskLogLevel kLevels[]{VeskLogLevelDebug, VeskLogLevelInfo, VeskLogLevelWarn,
                                     VeskLogLevelError};
    vesk_log_print_format(kLevels[static_cast<size_t>(level)], TAG, "%.*s",
                          static_cast<int>(line.size()), line.data());
}

} // namespace

GfxPort::GfxPort() {
    // Must come before gfx::init, which is given the static render and has no other way to this
    // object.
    the_port = this;
    gfx::init({
        .tick_ms = vesk_get_tick,
        .log = gui_log_callback,
        .fail = [] { vesk_crash("LVGL Assert"); },
        .largest_free_block = memmgr_heap_get_max_free_block,
        .render = render,
        .default_font = &font_registry_default_font(),
    });
    gfx::register_file_driver(lv_storage_driver_init());
    lv_thread_init(
        &renderer_, "swdraw", RenderPriority::High, [this] { serve_jobs(); }, kRendererStackSize);
}

GfxPort::~GfxPort() {
    lv_thread_delete(&renderer_);
}

void GfxPort::render(const std::function<void()>& job) {
    // A pointer is enough, because the caller's job outlives the wait below.
    the_port->job_ = &job;
    lv_thread_sync_signal(&the_port->job_ready_);
    lv_thread_sync_wait(&the_port->job_done_);
}

void GfxPort::serve_jobs() {
    while (true) {
        lv_thread_sync_wait(&job_ready_);
        (*job_)();
        lv_thread_sync_signal(&job_done_);
    }
}
