/// The script runner for firmware unit tests. The test must link `js_runner`, `gui_modules` and
/// `network_service`.
#pragma once

#include "applications/services/js_runner/js_runner.h"
#include "applications/services/time/time_service.h"
#include "tests/support/gui.h"
#include "tests/support/js_apps.h"
#include "tests/support/wifi.h"

namespace test {

inline JsRunner* start_js_runner() {
    start_gui();
    start_wifi();
    start_service(time_srv, "time");
    start_service(js_runner_srv, "js_runner");
    return vesk::Record<JsRunner>{RECORD_JS_RUNNER}.get();
}

} // namespace test
