/// Runs JavaScript, in one context at a time (record "js_runner"). A context is a thread with an
/// engine and the bindings; see docs/javascript-apps.md for what a script sees.
///
/// Any thread but the context's own may call these. The callbacks run on the context's thread.
#pragma once

#include "lib/vesk/vesk.h"

#include <string_view>

struct JsRunner;
struct JsRunnerContextHandle;
struct JsRunnerExecutionHandle;

inline constexpr char RECORD_JS_RUNNER[] = "js_runner";

enum JsRunnerError : uint8_t {
    JsRunnerErrorNone,
    JsRunnerErrorUnknown,
    JsRunnerErrorFilesystem,
    JsRunnerErrorOutOfMemory,
    JsRunnerErrorParseException,
    JsRunnerErrorInvalidAppId,
    JsRunnerErrorResource, ///< Another context exists, or this one is busy.
    JsRunnerErrorTimeout,
};

enum JsRunnerEventType : uint8_t {
    JsRunnerEventTypeScriptStarted,
    JsRunnerEventTypeScriptFinished
};

/// A run ends with exactly one ScriptFinished. It has an error only if the script never started.
struct JsRunnerEvent {
    JsRunnerEventType type;
    JsRunnerError error = JsRunnerErrorNone;
};

enum JsRunnerFatal : uint8_t { JsRunnerFatalGeneric, JsRunnerFatalOutOfMemory };

enum JsRunnerConsoleSeverity : uint8_t {
    JsRunnerConsoleSeverityLog,
    JsRunnerConsoleSeverityInfo,
    JsRunnerConsoleSeverityError,
};

/// What is to follow the text.
enum JsRunnerConsoleSeparator : uint8_t {
    JsRunnerConsoleSeparatorNone,
    JsRunnerConsoleSeparatorSpace,
    JsRunnerConsoleSeparatorNewline,
};

/// `text` may be larger than the system's heap.
using JsRunnerConsoleOutCallback = std::function<void(
    JsRunnerConsoleSeverity severity, std::string_view text, JsRunnerConsoleSeparator separator)>;
using JsRunnerEventCallback = std::function<void(JsRunnerEvent event)>;

/// Only when every run has been joined.
void js_runner_context_free(JsRunnerContextHandle* handle);
using JsRunnerContextPtr = vesk::Owned<JsRunnerContextHandle, js_runner_context_free>;

// In both, there is a handle exactly when there is no error.

struct JsRunnerContextInitResult {
    JsRunnerError error;
    JsRunnerContextPtr handle;
};

struct JsRunnerRunResult {
    JsRunnerError error;
    JsRunnerExecutionHandle* handle = nullptr; ///< Must be joined.
};

int32_t js_runner_srv(void* context);

/// `app_id` names the script's localStorage. `heap_size` is in bytes; see `js::kHeapFactor`.
JsRunnerContextInitResult js_runner_context_alloc(JsRunner* instance, const char* app_id,
                                                  size_t heap_size,
                                                  JsRunnerConsoleOutCallback console_write_cb);

/// Runs a module. Returns when the file has been read; the rest is told by events.
JsRunnerRunResult js_runner_run(JsRunnerContextHandle* handle, const char* path,
                                JsRunnerEventCallback event_callback);
/// Runs a plain script. Returns when it has been parsed. Exceptions go to the console.
JsRunnerRunResult js_runner_run_snippet(JsRunnerContextHandle* handle, const char* code,
                                        bool print_result, JsRunnerEventCallback event_callback);

/// Waits until the script has no timer, request or listener left. The handle is then spent, but
/// after a Timeout it is still good.
JsRunnerError js_runner_join(JsRunnerExecutionHandle* execution, VeskWait timeout);

/// Both ask the script to end, and return at once.
void js_runner_abort(JsRunnerExecutionHandle* execution);
void js_runner_abort_all(JsRunner* instance);

const char* js_runner_get_error_message(JsRunnerError error);

/// Publishes a `JsRunnerFatal`, after which the context's thread is parked until the next restart.
VeskPubSub* js_runner_get_fatal_pubsub(JsRunner* instance);
/// The `JsRunnerFatal` published in this run, if any, for whoever subscribed too late. Any thread.
std::optional<JsRunnerFatal> js_runner_get_last_fatal(JsRunner* instance);
