/// The start tables, which the target defines, and the sequence that starts the system from them.
#pragma once

#include <span>

#include "lib/version/version.h"
#include "lib/vesk/thread.h"

enum KorvelInternalApplicationFlag : uint8_t {
    KorvelInternalApplicationFlagDefault,
    KorvelInternalApplicationFlagInsomniaSafe,
};

struct KorvelInternalApplication {
    VeskThreadCallback app;
    /// The thread name of a service, or the name of an app.
    const char* name;
    const char* appid;
    size_t stack_size;
    KorvelInternalApplicationFlag flags = KorvelInternalApplicationFlagDefault;
};

struct KorvelInternalOnStartHook {
    void (*callback)();
    size_t stack_size;
};

extern const std::span<const KorvelInternalApplication> KORVEL_SERVICES;
extern const std::span<const KorvelInternalOnStartHook> KORVEL_ON_SYSTEM_START;

extern const std::span<const KorvelInternalApplication> KORVEL_APPS;
extern const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS;
extern const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS;
extern const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS;

/// The app that the loader starts by itself; empty for none.
extern const char* const KORVEL_AUTORUN_APP_NAME;

/// Logs the version, then starts every service and hook without waiting for any. From "Init".
void korvel_init();
void korvel_init_services();
void korvel_print_version(const char* name, const Version* version);
