/// The main app: the status timer's face on both displays. While it runs it has the record
/// "kelmo_app", through which the timer service shows a timer that was started from outside.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_app.h"

#include <cstdint>

/// An argument that contains "custom" chooses the custom profile. With "timer" in it, the app has
/// no start menu: it waits for `kelmo_show_timer` and ends with that timer.
int32_t kelmo_app(void* argument);
