#include "applications/services/loader/loader.h"

#include "lib/korvel/korvel.h"
#include "vesk_hal/memory.h"
#include "vesk_hal/power.h"

#include <optional>

namespace {

constexpr char TAG[] = "Loader";

constexpr size_t kStartPriority = 10;

/// The running app, with all that the loader holds for it.
struct LoaderAppData : vesk::Pinned {
    LoaderAppData(const KorvelInternalApplication& row, const char* arguments)
        : row{row}, args{arguments ? arguments : ""}, thread{vesk_thread_alloc_ex(
                                                          row.name, row.stack_size, row.app,
                                                          args.empty() ? nullptr : args.data())},
          insomniac{!(row.flags & KorvelInternalApplicationFlagInsomniaSafe)} {
        vesk_thread_set_appid(thread.get(), row.appid);
        if (vesk_hal_memory_get_heap_track_mode() != VeskHalMemoryHeapTrackModeNone) {
            vesk_thread_enable_heap_trace(thread.get());
        } else {
            vesk_thread_disable_heap_trace(thread.get());
        }
        if (insomniac) vesk_hal_power_insomnia_enter();
    }

    ~LoaderAppData() {
        if (insomniac) vesk_hal_power_insomnia_exit();
    }

    const KorvelInternalApplication& row;
    std::string args;
    vesk::Owned<VeskThread, vesk_thread_free> thread;
    bool insomniac;
    size_t priority = kStartPriority;
};

const KorvelInternalApplication* loader_find_application_by_name(std::string_view name) {
    for (const auto table :
         {KORVEL_SETTINGS_APPS, KORVEL_SYSTEM_APPS, KORVEL_DEBUG_APPS, KORVEL_APPS}) {
        for (const KorvelInternalApplication& row : table) {
            if (name == row.name || name == row.appid) return &row;
        }
    }
    return nullptr;
}

LoaderStatus refuse(LoaderStatus status, std::string text, VeskString* error_message) {
    if (error_message) {
        VESK_LOG_E(TAG, "Status [%d]: %s", status, text.c_str());
        *error_message = std::move(text);
    } else {
        VESK_LOG_E(TAG, "Status [%d]", status);
    }
    return status;
}

} // namespace

struct Loader {
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 1};
    vesk::PubSub<LoaderEvent> pubsub;
    std::optional<LoaderAppData> app;
    bool lock_held = false;
};

namespace {

void loader_app_closed_handler(Loader* loader) {
    vesk_check(loader->app);
    VeskThread* thread = loader->app->thread.get();
    vesk_thread_join(thread);
    VESK_LOG_I(TAG, "App returned: %" PRIi32, vesk_thread_get_return_code(thread));
    loader->app.reset();
    VESK_LOG_I(TAG, "Application stopped. Free heap: %zu", memmgr_get_free_heap());
    loader->pubsub.publish({LoaderEventTypePriorityChanged, 0});
    loader->pubsub.publish({LoaderEventTypeApplicationStopped, 0});
}

void loader_thread_state_callback(VeskThread*, VeskThreadState state, void* context) {
    if (state != VeskThreadStateStopped) return;
    // This is the reaper, which every join depends on: it does not wait for the subscribers.
    auto* loader = static_cast<Loader*>(context);
    loader->calls.post([loader] { loader_app_closed_handler(loader); });
}

void loader_start_internal_app(Loader* loader, const KorvelInternalApplication& row,
                               const char* args) {
    VESK_LOG_I(TAG, "Starting %s", row.name);
    loader->pubsub.publish({LoaderEventTypeApplicationBeforeLoad, 0});
    const LoaderAppData& app = loader->app.emplace(row, args);
    loader->pubsub.publish({LoaderEventTypePriorityChanged, app.priority});
    vesk_thread_set_state_context(app.thread.get(), loader);
    vesk_thread_set_state_callback(app.thread.get(), loader_thread_state_callback);
    vesk_thread_start(app.thread.get());
}

LoaderStatus loader_start_internal(Loader* loader, const char* name, const char* args,
                                   VeskString* error_message) {
    if (loader->app) {
        return refuse(
            LoaderStatusErrorAppStarted,
            vesk::format("Loader is locked, please close the \"%s\" first", loader->app->row.name),
            error_message);
    }
    if (loader->lock_held) {
        return refuse(LoaderStatusErrorAppStarted,
                      "Loader is locked, please wait for the running command", error_message);
    }
    const KorvelInternalApplication* row = loader_find_application_by_name(name);
    if (!row) {
        return refuse(LoaderStatusErrorUnknownApp, vesk::format("App not found \"%s\"", name),
                      error_message);
    }
    loader_start_internal_app(loader, *row, args);
    if (error_message) *error_message = "App started";
    return LoaderStatusOk;
}

template <class Work>
auto on_loader_thread(Loader* loader, Work work) {
    vesk_check(loader);
    return loader->calls.call(work);
}

} // namespace

int32_t loader_srv(void*) {
    Loader loader;
    vesk_record_create("loader", &loader);
    if (KORVEL_AUTORUN_APP_NAME && *KORVEL_AUTORUN_APP_NAME) {
        VESK_LOG_I(TAG, "Starting autorun app: %s", KORVEL_AUTORUN_APP_NAME);
        loader_start_internal(&loader, KORVEL_AUTORUN_APP_NAME, nullptr, nullptr);
    }
    loader.event_loop.run();
    return 0;
}

LoaderStatus loader_start(Loader* loader, const char* name, const char* args,
                          VeskString* error_message) {
    vesk_check(name);
    return on_loader_thread(
        loader, [&] { return loader_start_internal(loader, name, args, error_message); });
}

LoaderStatus loader_stop(Loader* loader) {
    return on_loader_thread(loader, [&] {
        if (!loader->app) return LoaderStatusErrorAppNotRunning;
        return vesk_thread_signal(loader->app->thread.get(), VeskSignalExit, nullptr)
                   ? LoaderStatusOk
                   : LoaderStatusErrorNoSignalHandler;
    });
}

bool loader_lock(Loader* loader) {
    return on_loader_thread(
        loader, [&] { return !loader->app && !std::exchange(loader->lock_held, true); });
}

void loader_unlock(Loader* loader) {
    on_loader_thread(loader, [&] {
        vesk_check(loader->lock_held);
        loader->lock_held = false;
    });
}

bool loader_get_application_name(Loader* loader, VeskString* name) {
    vesk_check(name);
    return on_loader_thread(loader, [&] {
        if (loader->app) *name = loader->app->row.name;
        return loader->app.has_value();
    });
}

bool loader_send_signal(Loader* loader, uint32_t signal, void* arg) {
    return on_loader_thread(loader, [&] {
        return loader->app && vesk_thread_signal(loader->app->thread.get(), signal, arg);
    });
}

bool loader_set_priority(Loader* loader, size_t priority) {
    const std::string_view caller = vesk_thread_get_appid(vesk_thread_get_current_id());
    return on_loader_thread(loader, [&] {
        if (!loader->app || caller != loader->app->row.appid) return false;
        loader->app->priority = priority;
        loader->pubsub.publish({LoaderEventTypePriorityChanged, priority});
        return true;
    });
}

size_t loader_get_priority(Loader* loader) {
    return on_loader_thread(loader, [&] { return loader->app ? loader->app->priority : 0; });
}

VeskPubSub* loader_get_pubsub(Loader* loader) {
    vesk_check(loader);
    return loader->pubsub.handle();
}
