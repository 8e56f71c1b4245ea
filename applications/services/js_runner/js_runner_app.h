/// A context, as its thread and the bindings see it. Only that thread may use it, except where
/// noted.
#pragma once

#include "applications/services/js_runner/js_runner.h"
#include "lib/js_engine/engine.h"

#include <atomic>

struct Time;

/// A group of globals that has state outside the engine.
class JsBinding : vesk::Pinned {
public:
    virtual ~JsBinding() = default;

    /// Whether it may yet call into the script, which keeps the run from finishing.
    virtual bool is_busy() const { return false; }
    /// Ends what makes it busy, at once or soon. May be called again meanwhile.
    virtual void abort() {}
};

/// The service's fatal events. The last is kept for a subscriber that comes after it, since a
/// script may run out of memory before the supervisor has started.
struct JsRunnerFatalEvents {
    vesk::PubSub<JsRunnerFatal> pubsub;
    std::atomic<int> last = -1; ///< A `JsRunnerFatal`, or -1 while there was none.

    void publish(JsRunnerFatal code) {
        last = code;
        pubsub.publish(code);
    }
};

class JsRunnerApp final : js::Host, vesk::Pinned {
public:
    JsRunnerApp(JsRunnerFatalEvents& fatal_events, std::string app_id, size_t heap_size,
                JsRunnerConsoleOutCallback console);

    // Both start a run on the loop's next turn, unless they answer an error.

    JsRunnerError run_file(const char* path, JsRunnerEventCallback event_callback);
    JsRunnerError run_snippet(const char* code, bool print_result,
                              JsRunnerEventCallback event_callback);

    // Any thread may use these three.

    void request_abort();
    void clear_abort() { should_terminate_ = false; }
    bool wait_until_idle(VeskWait timeout);

    /// The end of every call from the loop into the script: runs its promise jobs, and only then
    /// sees whether it has finished.
    void after_callback();

    void print(JsRunnerConsoleSeverity severity, std::string_view text,
               JsRunnerConsoleSeparator separator = JsRunnerConsoleSeparatorNewline) const;

    bool should_stop() const override { return should_terminate_; }
    const std::string& id() const { return app_id_; }
    js::Engine& engine() { return engine_; }
    vesk::EventLoop& loop() { return event_loop_; }

private:
    std::optional<js::String> read_module(const std::string& name) override;
    int64_t current_time_ms() override;
    int utc_offset_minutes(int64_t unix_seconds) override;
    void on_out_of_memory() override;

    void begin_run(JsRunnerEventCallback event_callback, std::function<void()> evaluate);
    void evaluate_module(js::String source, const std::string& name);
    void evaluate_snippet(const js::Value& script, bool print_result);
    void print_exception();
    void check_top_level();
    void run_jobs();
    void stop_if_done();
    void finish(JsRunnerError error);

    JsRunnerFatalEvents& fatal_events_;
    const std::string app_id_;
    const JsRunnerConsoleOutCallback console_;
    const vesk::Record<Time> time_{"time"};
    std::atomic<bool> should_terminate_ = false;
    vesk::EventFlag is_idle_;

    js::Engine engine_{*this};
    vesk::EventLoop event_loop_;
    std::vector<std::unique_ptr<JsBinding>> bindings_;

    JsRunnerEventCallback event_callback_;
    /// From the end of a run's top-level code and first jobs until it finishes.
    bool script_evaluation_done_ = false;
    /// Where imports come from; only until then.
    std::optional<std::string> root_path_;
    /// The promise of a module, which may fail after an `await`.
    js::Value top_level_;
};

// Both take the pending exception, which reads "aborted" while the app is being stopped.

/// Nothing if it has no string form.
std::optional<std::string> js_get_exception_string(const JsRunnerApp& app);
void js_log_exception(const JsRunnerApp& app, const char* tag, const char* message);
