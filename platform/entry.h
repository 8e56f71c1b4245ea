/// What the firmware gives to the processor: the only symbol that an image exports.
#pragma once

#include <cstdint>

namespace platform {

struct VectorTable {
    /// Entered after the start-up code has run the constructors. Never returns.
    void (*reset)();
    /// Entered for every exception, with its number (interrupt line + 16).
    void (*exception)(uint32_t number);
};

} // namespace platform

extern "C" const platform::VectorTable kelmo_vector_table;
