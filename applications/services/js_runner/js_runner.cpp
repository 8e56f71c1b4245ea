/// The service, and the callers' side of a context.
#include "applications/services/js_runner/js_runner_app.h"

#include "lib/js_app/js_app.h"

struct JsRunner {
    JsRunnerFatalEvents fatal_events;
    std::atomic<bool> is_running = false; ///< While a context exists.
    vesk::Mutex mutex;
    JsRunnerApp* app = nullptr; ///< Guarded by `mutex`; null while a context starts or ends.
};

struct JsRunnerExecutionHandle {
    JsRunnerApp* app = nullptr;
    std::atomic<bool> is_taken = false;
};

struct JsRunnerContextHandle {
    JsRunner* instance;
    JsRunnerExecutionHandle execution;
    vesk::CallQueue* calls = nullptr;
    VeskApiLock out_handle_lock;
    std::optional<vesk::Thread> thread;
};

namespace {

constexpr char TAG[] = "JsRunner";

constexpr size_t kStackSize = 8192;

void show_app(JsRunner& runner, JsRunnerApp* app) {
    const vesk::Lock lock{runner.mutex};
    runner.app = app;
}

void serve(JsRunnerContextHandle& handle, JsRunnerApp& app) {
    vesk::CallQueue calls{app.loop(), 4};
    handle.calls = &calls;
    handle.execution.app = &app;
    show_app(*handle.instance, &app);
    handle.out_handle_lock.unlock();
    app.loop().run();
    show_app(*handle.instance, nullptr);
}

template <class Start>
JsRunnerRunResult start_run(JsRunnerContextHandle& handle, Start start) {
    JsRunnerExecutionHandle& execution = handle.execution;
    if (execution.is_taken.exchange(true)) return {JsRunnerErrorResource};
    execution.app->clear_abort();
    const JsRunnerError error = handle.calls->call([&] { return start(*execution.app); });
    if (error == JsRunnerErrorNone) return {error, &execution};
    execution.is_taken = false;
    return {error};
}

} // namespace

int32_t js_runner_srv(void*) {
    VESK_LOG_I(TAG, "Service starting...");
    JsRunner runner;
    vesk::EventLoop loop;
    vesk_record_create(RECORD_JS_RUNNER, &runner);
    loop.run();
    return 0;
}

JsRunnerContextInitResult js_runner_context_alloc(JsRunner* instance, const char* app_id,
                                                  size_t heap_size,
                                                  JsRunnerConsoleOutCallback console_write_cb) {
    if (!js_app_is_valid_id(app_id)) return {JsRunnerErrorInvalidAppId};
    if (instance->is_running.exchange(true)) return {JsRunnerErrorResource};

    auto* const handle = new JsRunnerContextHandle{instance};
    handle->thread.emplace(app_id, kStackSize, [=] {
        serve(*handle, *std::make_unique<JsRunnerApp>(instance->fatal_events, app_id, heap_size,
                                                      console_write_cb));
    });
    handle->thread->start();
    // For the thread just started, which signals before its loop runs; it asks nobody outside.
    handle->out_handle_lock.wait();
    return {JsRunnerErrorNone, JsRunnerContextPtr{handle}};
}

void js_runner_context_free(JsRunnerContextHandle* handle) {
    const std::unique_ptr<JsRunnerContextHandle> context{handle};
    vesk_check(!context->execution.is_taken.exchange(true));
    context->execution.app->loop().stop();
    context->thread->join();
    context->instance->is_running = false;
}

JsRunnerRunResult js_runner_run(JsRunnerContextHandle* handle, const char* path,
                                JsRunnerEventCallback event_callback) {
    VESK_LOG_I(TAG, "Running script: %s", path);
    return start_run(*handle, [&](JsRunnerApp& app) { return app.run_file(path, event_callback); });
}

JsRunnerRunResult js_runner_run_snippet(JsRunnerContextHandle* handle, const char* code,
                                        bool print_result, JsRunnerEventCallback event_callback) {
    return start_run(*handle, [&](JsRunnerApp& app) {
        return app.run_snippet(code, print_result, event_callback);
    });
}

JsRunnerError js_runner_join(JsRunnerExecutionHandle* execution, VeskWait timeout) {
    vesk_check(execution && execution->is_taken);
    if (!execution->app->wait_until_idle(timeout)) return JsRunnerErrorTimeout;
    execution->is_taken = false;
    return JsRunnerErrorNone;
}

void js_runner_abort(JsRunnerExecutionHandle* execution) {
    vesk_check(execution && execution->is_taken);
    execution->app->request_abort();
}

void js_runner_abort_all(JsRunner* instance) {
    const vesk::Lock lock{instance->mutex};
    if (instance->app) instance->app->request_abort();
}

const char* js_runner_get_error_message(JsRunnerError error) {
    static constexpr const char* kMessages[]{
        "OK",
        "Unknown error",
        "Failed to read script file",
        "Out of memory",
        "Parse exception",
        "Invalid App ID",
        "Out of resources",
        "Timeout",
    };
    return error < std::size(kMessages) ? kMessages[error] : "Unknown";
}

VeskPubSub* js_runner_get_fatal_pubsub(JsRunner* instance) {
    return instance->fatal_events.pubsub.handle();
}

std::optional<JsRunnerFatal> js_runner_get_last_fatal(JsRunner* instance) {
    const int last = instance->fatal_events.last;
    return last < 0 ? std::nullopt : std::optional{static_cast<JsRunnerFatal>(last)};
}
