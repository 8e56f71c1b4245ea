/// Runs the foreground application, one at a time (record "loader").
///
/// Every call blocks until the loader has answered. Any thread, but never from a subscriber of the
/// loader's events: those run on the loader's own thread.
#pragma once

#include "lib/loader/loader_lock.h"
#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>

enum LoaderStatus : uint8_t {
    LoaderStatusOk,
    LoaderStatusErrorAppStarted, ///< An app is running, or the loader is locked.
    LoaderStatusErrorAppNotRunning,
    LoaderStatusErrorUnknownApp,
    LoaderStatusErrorNoSignalHandler,
};

enum LoaderEventType : uint8_t {
    LoaderEventTypeApplicationBeforeLoad,
    LoaderEventTypeApplicationLoadFailed, ///< Never published: built-in apps always load.
    LoaderEventTypeApplicationStopped,
    LoaderEventTypePriorityChanged,
};

struct LoaderEvent {
    LoaderEventType type = LoaderEventTypeApplicationBeforeLoad;
    size_t priority = 0; ///< The new priority for PriorityChanged, else 0.
};

int32_t loader_srv(void* context);

/// Starts the app whose name or app id is `name`. Its entry receives a copy of `args`, or null when
/// that is null or empty. `error_message`, if given, receives the outcome as text.
LoaderStatus loader_start(Loader* loader, const char* name, const char* args,
                          VeskString* error_message);

/// Sends the app `VeskSignalExit`; does not wait for it to end.
LoaderStatus loader_stop(Loader* loader);

/// False, leaving `name` alone, when no app is running.
bool loader_get_application_name(Loader* loader, VeskString* name);

/// True when an app is running and its signal callback handled the signal.
bool loader_send_signal(Loader* loader, uint32_t signal, void* arg);

/// The display priority decides whether a request from outside may take the screen. It is 10 when
/// an app starts and 0 while none runs; only threads with the running app's id may set it.
bool loader_set_priority(Loader* loader, size_t priority);
size_t loader_get_priority(Loader* loader);

/// Publishes `LoaderEvent`. Does not block.
VeskPubSub* loader_get_pubsub(Loader* loader);
