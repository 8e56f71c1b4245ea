/// The graphics engine: an object tree with styles, flex layout, animation and a software renderer.
/// It knows no operating system; see port.h for what it needs of one.
#pragma once

#include "lib/gfx/bar.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font.h"
#include "lib/gfx/group.h"
#include "lib/gfx/image.h"
#include "lib/gfx/label.h"
#include "lib/gfx/qr_code.h"
#include "lib/gfx/timer.h"
