/// The random number generator, fed by the board's randomness.
#pragma once

namespace sim {

void add_rng();

} // namespace sim
