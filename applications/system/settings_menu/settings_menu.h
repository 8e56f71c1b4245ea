/// The app of the Settings position: a title card, then the list of `KORVEL_SETTINGS_APPS`. With
/// the app id of one of them as its argument, it opens on the list with that row selected.
#pragma once

#include <cstdint>

int32_t settings_app(void* argument);
