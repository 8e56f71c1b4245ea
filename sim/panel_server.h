#pragma once

#include <cstdint>

namespace sim {

/// Serves the panel's calls on 127.0.0.1 for the rest of the process, and returns the port.
/// Throws `std::runtime_error` if it cannot listen.
uint16_t start_panel_server(uint16_t port);

} // namespace sim
