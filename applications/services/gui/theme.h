/// The look of each widget class on the two displays. The themes go by class name; an object
/// reaches its theme's fonts through `display().theme()`.
#pragma once

#include "lib/gfx/display.h"

/// Both load their fonts from the registry and keep them for good.
std::unique_ptr<gfx::Theme> lv_theme_front_alloc();
std::unique_ptr<gfx::Theme> lv_theme_back_alloc();
