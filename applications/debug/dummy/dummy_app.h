/// The smallest app: it shows its argument and plays a sound on Start. Given a text, it ignores
/// Back.
#pragma once

#include <cstdint>

int32_t dummy_app(void* argument);
