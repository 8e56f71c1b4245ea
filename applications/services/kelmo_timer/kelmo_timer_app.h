/// What the timer service asks of the main app, which shows a timer that was started from outside.
/// The app implements these functions while it has the record "kelmo_app", so that the service
/// names no application.
///
/// Any thread may call. The calls never block and are served in order, unless the app ends first.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_common.h"

#include <functional>

struct KelmoApp;

inline constexpr char RECORD_KELMO_APP[] = "kelmo_app";

/// A theme that cannot be read gives the default one.
void kelmo_set_config(KelmoApp* app, const KelmoAppConfig* config);

/// Brings up the timer scene without starting the timer. `on_shown` runs on the app's thread once
/// the scene is listening to the timer's events.
void kelmo_show_timer(KelmoApp* app, std::function<void()> on_shown);

/// Leaves the timer's scenes for the start menu, or ends an app that has none.
void kelmo_request_exit(KelmoApp* app);
