/// The board's randomness: the host's entropy, or a repeatable sequence under `--seed`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

uint32_t random_word();
void random_fill(std::span<std::byte> bytes);

} // namespace sim
