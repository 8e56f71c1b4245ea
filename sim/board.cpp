/// The schematic: every part of the board, and how they are wired.
#include "sim/core/console.h"
#include "sim/core/machine.h"
#include "sim/core/part.h"

void sim::build_board() {
    machine::add_core();
    add<Console>();
}
