/// Decides which app is in the foreground: that of the mode switch's position, or one that has been
/// asked for by name. Between two apps the front display fades out and is uncovered again.
#pragma once

#include <cstdint>

struct Desktop;

inline constexpr char RECORD_DESKTOP[] = "desktop";

int32_t desktop_srv(void* argument);

/// Asks for the app with this name or app id in place of the running one; such a request outranks
/// the switch. `args` may be null. Any thread; never blocks. False when three requests are waiting.
bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args);

/// While the app is pinned, moves of the switch start nothing. Unpinning takes the position that
/// the switch has then, so the app that follows the pinned one is that position's. Any thread.
void desktop_pin_current_app(Desktop* desktop, bool pin);
