/// Shows its argument, a text, until Back is pressed.
#pragma once

#include <cstdint>

int32_t message_app(void* argument);
