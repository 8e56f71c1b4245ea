/// Everything that an app needs of the frame; docs/writing-an-app.md shows how it is used.
#pragma once

#include "applications/app_frame/app.h"
#include "applications/app_frame/app_scene.h"
#include "applications/app_frame/views.h"
