#include "applications/services/js_runner/js_runner_cli.h"

#include "applications/services/js_runner/js_runner.h"
#include "lib/toolbox/get_line.h"

#include <cstdio>

namespace {

constexpr char kDefaultAppId[] = "app.kelmo.cli";
constexpr size_t kHeapSize = 96 * 1024;
constexpr size_t kMaxLineLength = 200;

constexpr char kUsage[] = "Usage: js [-i app_id] [filename]\r\n"
                          "       js -k\r\n"
                          "       js -h\r\n";

constexpr char kBanner[] = "\033[1;33m+---------------+\r\n"
                           "| { JS }\033[0m > REPL \033[1;33m|\r\n"
                           "+---------------+\033[0m\r\n"
                           "Type 'exit' to exit.\r\n";

struct JsCliParams {
    const char* script_path = nullptr;
    const char* app_id = nullptr;
    bool abort_scripts = false;
    bool help = false;
};

std::optional<JsCliParams> parse_params(std::string* args) {
    JsCliParams params;
    const bool parsed = parse_args(args, "hi:k", [&params](char option, const char* value) {
        switch (option) {
        case 'h': params.help = true; break;
        case 'i': params.app_id = value; break;
        case 'k': params.abort_scripts = true; break;
        default: params.script_path = value; break;
        }
    });
    const bool is_mixed = params.abort_scripts && (params.script_path || params.app_id);
    return parsed && !params.help && !is_mixed ? std::optional{params} : std::nullopt;
}

void send(PipeSide* pipe, std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        if (!piece.empty()) pipe_send(pipe, piece.data(), piece.size());
    }
}

JsRunnerConsoleOutCallback console_on(PipeSide* pipe) {
    return [pipe](JsRunnerConsoleSeverity severity, std::string_view text,
                  JsRunnerConsoleSeparator separator) {
        constexpr std::string_view colors[]{"", "\033[1;33m", "\033[1;31m"};
        constexpr std::string_view separators[]{"", " ", "\r\n"};
        const std::string_view color = colors[severity];
        send(pipe, {color, text, color.empty() ? "" : "\033[0m", separators[separator]});
    };
}

void join(const JsRunnerRunResult& run) {
    vesk_check(js_runner_join(run.handle, VeskWaitForever) == JsRunnerErrorNone);
}

void run_file(PipeSide* pipe, JsRunnerContextHandle* context, const char* path) {
    const auto report = [pipe](JsRunnerError error) {
        if (error == JsRunnerErrorNone) return;
        send(pipe, {"Error running script: ", js_runner_get_error_message(error), "\r\n"});
    };
    const JsRunnerRunResult run =
        js_runner_run(context, path, [report](JsRunnerEvent event) { report(event.error); });
    report(run.error);
    if (run.handle) join(run);
}

/// Nothing when the user is leaving.
std::optional<std::string> read_snippet() {
    printf("JS>: ");
    for (;;) {
        fflush(stdout);
        GetLineResult input = get_line(kMaxLineLength + 1); // The line end counts.
        if (input.error == GetLineErrorTooLong) {
            printf("Too long\r\n");
            continue;
        }
        if (input.error != GetLineErrorNone) return std::nullopt;
        printf("\r\n");
        if (input.line == "exit") return std::nullopt;
        if (!input.line.empty()) return std::move(input.line);
    }
}

void run_repl(JsRunnerContextHandle* context) {
    printf("%s", kBanner);
    while (const std::optional<std::string> snippet = read_snippet()) {
        const JsRunnerRunResult run = js_runner_run_snippet(context, snippet->c_str(), true, {});
        if (run.handle) {
            join(run);
        } else {
            printf("Error: %s\r\n", js_runner_get_error_message(run.error));
        }
    }
}

} // namespace

void cli_command_js(PipeSide* pipe, std::string* args, void*) {
    const std::optional<JsCliParams> params = parse_params(args);
    if (!params) {
        printf("%s", kUsage);
        return;
    }
    const vesk::Record<JsRunner> runner{RECORD_JS_RUNNER};
    if (params->abort_scripts) return js_runner_abort_all(runner.get());

    const JsRunnerContextInitResult context = js_runner_context_alloc(
        runner.get(), params->app_id ? params->app_id : kDefaultAppId, kHeapSize, console_on(pipe));
    if (!context.handle) {
        printf("Error allocating JS context: %s\r\n", js_runner_get_error_message(context.error));
    } else if (params->script_path) {
        run_file(pipe, context.handle.get(), params->script_path);
    } else {
        run_repl(context.handle.get());
    }
}
