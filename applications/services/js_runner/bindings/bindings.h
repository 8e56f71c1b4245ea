/// The globals that a script sees besides the language's own. Each function defines one group.
#pragma once

#include "applications/services/js_runner/js_runner_app.h"

void js_setup_console(JsRunnerApp& app);
/// `listen`
std::unique_ptr<JsBinding> js_setup_input_methods(JsRunnerApp& app);
/// `setTimeout`, `setInterval` and their `clear` functions
std::unique_ptr<JsBinding> js_setup_interval_methods(JsRunnerApp& app);
void js_setup_url();
/// `fetch`, with `Headers`, `Request` and `Response`
std::unique_ptr<JsBinding> js_setup_fetch(JsRunnerApp& app);
std::unique_ptr<JsBinding> js_setup_local_storage(JsRunnerApp& app);
/// Empty classes, for libraries that only need them to exist.
void js_setup_stubs();
