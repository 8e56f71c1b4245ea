/// The simulator's command line. `sim/main.cpp` fills it in before the board is built.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace sim {

constexpr double kMaxSpeed = std::numeric_limits<double>::infinity();

struct Options {
    std::string state = "state";
    /// Empty for the image beside the simulator.
    std::string firmware;
    /// Virtual seconds per real second. At 0, time moves only for calls to the panel port.
    double speed = 1;
    std::optional<uint64_t> seed;
    uint32_t first_tick = 0;

    /// False in unit tests, where no part may open a host port or print to the terminal.
    bool attached = true;
    /// Whether a firmware crash also prints its call stack, with source lines, to stderr.
    bool backtraces = true;

    /// "emmc", "sd" or "none".
    std::string card = "emmc";

    uint16_t panel_port = 8000;
    uint16_t http_port = 8080;
    uint16_t shell_port = 2323;
    /// Set, the USB link is this TAP interface, and its two ports do not exist.
    std::string usb_tap;

    /// The same for the Wi-Fi LAN.
    uint16_t wifi_http_port = 8081;
    uint16_t wifi_shell_port = 2324;
    std::string wifi_tap;
    std::string wifi_name = "KelmoLab";
    std::string wifi_passphrase = "kelmolab";
    /// Whether the LAN reaches beyond the host's loopback.
    bool internet = false;
};

Options& options();

} // namespace sim
