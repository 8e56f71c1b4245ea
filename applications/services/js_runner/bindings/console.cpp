#include "applications/services/js_runner/bindings/bindings.h"

namespace {

template <JsRunnerConsoleSeverity Severity>
js::Value write(const js::Call& call) {
    const auto& app = *static_cast<const JsRunnerApp*>(call.context);
    for (size_t i = 0; i < call.count(); ++i) {
        const js::Text text{call[i]};
        if (!text) return js::exception();
        const bool is_last = i + 1 == call.count();
        app.print(Severity, *text,
                  is_last ? JsRunnerConsoleSeparatorNewline : JsRunnerConsoleSeparatorSpace);
    }
    return {};
}

} // namespace

void js_setup_console(JsRunnerApp& app) {
    const js::Value console = js::object();
    console.define("log", js::function(write<JsRunnerConsoleSeverityLog>, 0, &app));
    console.define("info", js::function(write<JsRunnerConsoleSeverityInfo>, 0, &app));
    console.define("error", js::function(write<JsRunnerConsoleSeverityError>, 0, &app));
    js::global().define("console", console);
}
