#pragma once

#include <optional>

namespace sim {

/// Fills in `options()` and checks that the chosen ports are free. Returns an exit status if
/// there is nothing to run, as after `--help`. Throws `std::runtime_error` for a bad option.
std::optional<int> parse_command_line(int argc, char** argv);

} // namespace sim
