/// The panel's page, and the calls that show both displays.
#pragma once

namespace sim {

class LedMatrix;

namespace panel {

void add_screens(const LedMatrix& matrix);

} // namespace panel
} // namespace sim
