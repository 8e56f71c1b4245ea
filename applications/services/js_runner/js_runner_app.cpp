#include "applications/services/js_runner/js_runner_app.h"

#include "applications/services/js_runner/bindings/bindings.h"
#include "applications/services/time/time_service.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "JsRunner";
constexpr char GLUE_TAG[] = "JSGlue";

constexpr uint32_t kIdle = 1;
constexpr uint64_t kMaxSourceSize = 256'000;
constexpr int kOutOfMemoryCode = 10;
constexpr char kNoText[] = "Uncaught exception";
/// The end of the year 9999. A script's dates go further than the calendar's.
constexpr int64_t kLastTimestamp = 253'402'300'799;

std::optional<js::String> read_source(const std::string& path) {
    const auto fail = [&path](const char* reason) {
        VESK_LOG_E(GLUE_TAG, "%s %s", reason, path.c_str());
        return std::nullopt;
    };
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    ScopedFile file{storage.get(), path.c_str()};
    if (!file) return fail("Cannot open file");
    const uint64_t size = file.size();
    if (size == 0) return fail("File is empty");
    if (size > kMaxSourceSize) return fail("File is too large");
    js::String source(static_cast<size_t>(size), '\0');
    if (file.read(source.data(), source.size()) != size) return fail("Error reading file");
    return source;
}

} // namespace

JsRunnerApp::JsRunnerApp(JsRunnerFatalEvents& fatal_events, std::string app_id, size_t heap_size,
                         JsRunnerConsoleOutCallback console)
    : fatal_events_{fatal_events}, app_id_{std::move(app_id)}, console_{std::move(console)} {
    is_idle_.set(kIdle);
    event_loop_.on_custom_event([this](uint32_t) { after_callback(); });

    js_setup_console(*this);
    bindings_.push_back(js_setup_input_methods(*this));
    bindings_.push_back(js_setup_interval_methods(*this));
    js_setup_url();
    bindings_.push_back(js_setup_fetch(*this));
    bindings_.push_back(js_setup_local_storage(*this));
    js_setup_stubs();
    engine_.limit_heap(heap_size);
}

JsRunnerError JsRunnerApp::run_file(const char* path, JsRunnerEventCallback event_callback) {
    std::optional<js::String> source = read_source(path);
    if (!source) return JsRunnerErrorFilesystem;
    root_path_ = path_extract_dirname(path);
    begin_run(std::move(event_callback), [this, source = std::move(*source),
                                          name = path_extract_filename(path, false)]() mutable {
        evaluate_module(std::move(source), name);
    });
    return JsRunnerErrorNone;
}

JsRunnerError JsRunnerApp::run_snippet(const char* code, bool print_result,
                                       JsRunnerEventCallback event_callback) {
    const js::Value script = engine_.compile_script(code);
    if (script.is_exception()) {
        print_exception();
        return JsRunnerErrorParseException;
    }
    begin_run(std::move(event_callback), [=, this] { evaluate_snippet(script, print_result); });
    return JsRunnerErrorNone;
}

void JsRunnerApp::begin_run(JsRunnerEventCallback event_callback, std::function<void()> evaluate) {
    event_callback_ = event_callback ? std::move(event_callback) : [](JsRunnerEvent) {};
    is_idle_.clear(kIdle);
    event_loop_.pend(std::move(evaluate));
}

void JsRunnerApp::evaluate_module(js::String source, const std::string& name) {
    const vesk::Finally forget_root{[this] { root_path_.reset(); }};
    const js::LoadResult loaded = engine_.load_module(std::move(source), name.c_str());
    const char* const failure =
        loaded.stage == js::LoadResult::Parsing ? "Error parsing script" : "Error linking modules";
    if (loaded.is_out_of_memory) {
        js::take_exception();
        VESK_LOG_E(TAG, "%s: possibly out of memory", failure);
        return finish(JsRunnerErrorOutOfMemory);
    }
    if (loaded.module.is_exception()) {
        VESK_LOG_E(TAG, "%s: %s", failure,
                   js::describe(js::take_exception()).value_or(kNoText).c_str());
        return finish(JsRunnerErrorParseException);
    }

    event_callback_({JsRunnerEventTypeScriptStarted});
    top_level_ = engine_.run(loaded.module);
    if (top_level_.is_exception() || should_terminate_) {
        js_log_exception(*this, TAG, "Error running script");
        should_terminate_ = true;
    }
    script_evaluation_done_ = true;
    after_callback();
}

void JsRunnerApp::evaluate_snippet(const js::Value& script, bool print_result) {
    event_callback_({JsRunnerEventTypeScriptStarted});
    js::Value result = engine_.run(script);
    if (print_result && !result.is_exception()) result = result.to_string();
    if (result.is_exception()) {
        print_exception();
        should_terminate_ = true;
    } else if (print_result) {
        print(JsRunnerConsoleSeverityLog, *js::Text{result});
    }
    script_evaluation_done_ = true;
    after_callback();
}

void JsRunnerApp::check_top_level() {
    const std::optional<js::Value> reason = engine_.rejection(top_level_);
    if (!reason || should_terminate_) return;
    VESK_LOG_E(TAG, "Error running script: %s", js::describe(*reason).value_or(kNoText).c_str());
    should_terminate_ = true;
}

void JsRunnerApp::run_jobs() {
    for (check_top_level(); !should_terminate_; check_top_level()) {
        const std::optional<js::Value> outcome = engine_.run_job();
        if (!outcome) return;
        if (outcome->is_exception()) {
            js_log_exception(*this, TAG, "Exception when running jobs");
            if (should_terminate_) VESK_LOG_E(TAG, "Must terminate");
        }
    }
}

void JsRunnerApp::after_callback() {
    if (!script_evaluation_done_) return;
    run_jobs();
    if (should_terminate_) {
        for (const auto& binding : bindings_) binding->abort();
        engine_.discard_jobs();
    } else {
        engine_.enforce_budget();
    }
    stop_if_done();
}

void JsRunnerApp::stop_if_done() {
    const auto is_busy = [](const auto& binding) { return binding->is_busy(); };
    if (std::none_of(bindings_.begin(), bindings_.end(), is_busy)) finish(JsRunnerErrorNone);
}

void JsRunnerApp::finish(JsRunnerError error) {
    script_evaluation_done_ = false;
    top_level_ = {};
    std::exchange(event_callback_, nullptr)({JsRunnerEventTypeScriptFinished, error});
    is_idle_.set(kIdle);
}

void JsRunnerApp::request_abort() {
    should_terminate_ = true;
    event_loop_.raise(1);
}

bool JsRunnerApp::wait_until_idle(VeskWait timeout) {
    return is_idle_.wait(kIdle, VeskFlagNoClear, timeout) != 0;
}

std::optional<std::string> js_get_exception_string(const JsRunnerApp& app) {
    const js::Value thrown = js::take_exception();
    return app.should_stop() ? "aborted" : js::describe(thrown);
}

void js_log_exception(const JsRunnerApp& app, const char* tag, const char* message) {
    VESK_LOG_E(tag, "%s: %s", message, js_get_exception_string(app).value_or(kNoText).c_str());
}

void JsRunnerApp::print_exception() {
    print(JsRunnerConsoleSeverityError, js_get_exception_string(*this).value_or(kNoText));
}

void JsRunnerApp::print(JsRunnerConsoleSeverity severity, std::string_view text,
                        JsRunnerConsoleSeparator separator) const {
    if (console_) console_(severity, text, separator);
}

std::optional<js::String> JsRunnerApp::read_module(const std::string& name) {
    if (!root_path_) return std::nullopt;
    return read_source(path_normalize(path_concat(*root_path_, name), false));
}

int64_t JsRunnerApp::current_time_ms() {
    return time_get_timestamp_ms(time_.get());
}

int JsRunnerApp::utc_offset_minutes(int64_t unix_seconds) {
    TimeSettings settings;
    time_get_settings(time_.get(), &settings);
    const DateTime moment = datetime_timestamp_to_datetime(std::min(unix_seconds, kLastTimestamp));
    return utz_get_current_offset(settings.timezone, moment).total_minutes();
}

void JsRunnerApp::on_out_of_memory() {
    VESK_LOG_E(GLUE_TAG, "jerryscript fatal error %d", kOutOfMemoryCode);
    fatal_events_.publish(JsRunnerFatalOutOfMemory);
    vesk_thread_suspend(vesk_thread_get_current_id());
}
