/// Channel 9: the records in which the chip describes itself.
#include <algorithm>

#include "sim/coprocessor/channels.h"
#include "sim/coprocessor/identity.h"

namespace sim::coprocessor {

// Each record goes out in a frame of its own, in the key order of the map. The frame starts
// zeroed, so a shorter key or value is padded with zeros, and a longer one is cut at 129 bytes.
void Identity::on_open() {
    constexpr size_t kFieldSize = 129;
    size_t left = records.size();
    for (const auto& [key, value] : records) {
        std::array<uint8_t, 2 * kFieldSize + 1> frame{};
        std::copy_n(key.begin(), std::min(key.size(), kFieldSize), frame.begin());
        std::copy_n(value.begin(), std::min(value.size(), kFieldSize), frame.begin() + kFieldSize);
        // This flag tells the receiver that the list is complete: with seven records, `left`
        // reaches 0 on the seventh pass.
        frame.back() = --left == 0;
        send(frame);
    }
}

void add_identity(Chip& chip) {
    add<Identity>(chip);
}

} // namespace sim::coprocessor
