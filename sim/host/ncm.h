/// The host's knowledge of the CDC Network Control Model: its descriptors and 16-bit blocks.
#pragma once

#include <deque>
#include <optional>

#include "sim/host/wire.h"

namespace sim::ncm {

struct Function {
    uint8_t control_interface = 0;
    uint8_t data_interface = 0;
    uint8_t data_setting = 0;
    uint8_t mac_string = 0;
    uint16_t max_frame_size = 0;
    uint8_t notify_endpoint = 0;
    uint8_t in_endpoint = 0;
    uint8_t out_endpoint = 0;
    uint16_t packet_size = 0;
};

/// Nothing unless the configuration holds a complete function.
std::optional<Function> find_function(wire::View configuration);

/// What the device accepts in one block.
struct Limits {
    size_t block_size = 0;
    size_t frames = 0;
};

Limits parse_limits(wire::View ntb_parameters);

/// Packs the first frames into `block` and returns how many.
size_t pack(const std::deque<wire::Bytes>& frames, Limits limits, uint16_t sequence,
            wire::Bytes& block);

/// Empty for a malformed block.
std::vector<wire::View> unpack(wire::View block);

} // namespace sim::ncm
