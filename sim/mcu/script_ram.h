/// The script engine's memory, as blocks of the host's heap.
#pragma once

namespace sim {

void add_script_ram();

} // namespace sim
