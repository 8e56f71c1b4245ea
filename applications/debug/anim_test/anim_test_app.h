/// Moves one animation over another: the encoder shifts the train, by tenths of a pixel or, after
/// Ok, by whole ones.
#pragma once

#include <cstdint>

int32_t anim_test_app(void* argument);
