/// The loader with apps that only a test has. Include it in one file of the test, which then
/// defines `KORVEL_SYSTEM_APPS` and links the module `loader`.
#pragma once

#include "applications/services/loader/loader.h"
#include "lib/korvel/korvel.h"
#include "tests/support/gui.h"

const std::span<const KorvelInternalApplication> KORVEL_APPS;
const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS;
const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS;
const char* const KORVEL_AUTORUN_APP_NAME = "";

namespace test {

inline Loader* start_loader() {
    if (!vesk_record_exists("loader")) start_service(loader_srv, "loader");
    return vesk::Record<Loader>{"loader"}.get();
}

} // namespace test
