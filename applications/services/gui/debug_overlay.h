#pragma once

#include "lib/gfx/object.h"

/// Has `parent` outline every visible object of its screen, on top of its own children.
void gui_debug_overlay_alloc(gfx::Object* parent);
