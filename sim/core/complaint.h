/// What a chip says when the firmware has set it up in a way that the real part would not work
/// with. The real part would merely misbehave; the model also says why.
#pragma once

#include <string>
#include <vector>

namespace sim {

/// Prints "kelmo-sim: `text`" on stderr the first time, and keeps it for `complaints` in `/state`.
void complain(const std::string& text);

/// Every distinct complaint of this run, oldest first.
const std::vector<std::string>& complaints();

} // namespace sim
