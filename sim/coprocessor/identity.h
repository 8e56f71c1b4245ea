#pragma once

#include <map>
#include <string>

#include "sim/coprocessor/coprocessor.h"

namespace sim::coprocessor {

class Identity : public Channel {
public:
    explicit Identity(Chip& chip) : Channel{chip, 9} {}

    void on_open() override;

    /// Sent whenever the channel opens. The addresses are locally administered ones.
    std::map<std::string, std::string> records = {
        {"sl_nwp_firmware", "1711.2.14.5.0.0.10"},
        {"sl_wifi_mac", "02:4b:4c:17:00:01"},
        {"sl_ble_mac", "02:4b:4c:17:00:02"},
        {"sl_m4_signature", "false"},
        {"sl_nwp_signature", "false"},
        {"sl_m4_encrypt", "false"},
        {"sl_nwp_encrypt", "none"},
    };
};

} // namespace sim::coprocessor
