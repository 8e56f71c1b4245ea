/*
 * Turns the arguments into fields of the shared `options()` and then tests the chosen ports. Most
 * options are bound to their field, so parsing writes them directly, while speed and seed go
 * through functions. The port checks read the parsed values and so must come after parsing. A
 * request for help ends in an exit status, and a bad option or port in an exception.
 */
#include "sim/command_line.h"

#include <netinet/in.h>
#include <unistd.h>

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
#include <cstring>

#include "sim/core/options.h"

namespace sim {
namespace {

// One row drives both the declaration of the option and the check of its port, through the pointer
// to the member of Options.
struct PortOption {
    const char* name;
    uint16_t Options::*port;
    const char* help;
};

constexpr PortOption kPorts[] = {
    {"--panel-port", &Options::panel_port, "The panel page and its calls"},
    {"--http-port", &Options::http_port, "The device's port 80, over USB"},
    {"--shell-port", &Options::shell_port, "The device's port 23, over USB"},
    {"--wifi-http-port", &Options::wifi_http_port, "The device's port 80, over Wi-Fi"},
    {"--wifi-shell-port", &Options::wifi_shell_port, "The device's port 23, over Wi-Fi"},
};

void set_speed(const std::string& text) {
    char* end = nullptr;
    const double speed = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so `*end` refuses "2x"; empty text needs
    // its own test, as nothing is left over there. The negated range also refuses NaN, which fails
    // both comparisons.
    if (text != "max" && (text.empty() || *end || !(speed >= 0 && speed <= 1e6)))
        throw CLI::ValidationError{"--speed", "must be a number from 0 to 1000000, or max"};
    options().speed = text == "max" ? kMaxSpeed : speed;
}

// An empty string from the check means that the text is accepted; anything else is the error
// message.
CLI::Validator length_between(size_t min, size_t max) {
    const auto check = [=](const std::string& text) {
        if (min <= text.size() && text.size() <= max) return std::string{};
        return "must have " + std::to_string(min) + " to " + std::to_string(max) + " characters";
    };
    return {check, ""};
}

void declare_wifi_options(CLI::App& app) {
    Options& chosen = options();
    app.add_option("--wifi-name", chosen.wifi_name, "The name of the WPA2 network")
        ->check(length_between(1, 32));
    app.add_option("--wifi-passphrase", chosen.wifi_passphrase, "Its passphrase")
        ->check(length_between(8, 64));
    app.add_flag("--internet", chosen.internet,
                 "Lets the Wi-Fi LAN reach beyond the host's loopback");
    app.add_option("--wifi-tap", chosen.wifi_tap, "Puts the Wi-Fi link on a TAP interface instead")
        ->type_name("NAME");
}

void declare_options(CLI::App& app) {
    Options& chosen = options();
    // Must come before the options are added, since each takes over these defaults when it is
    // created. It makes the help show the value that a bound field holds now.
    app.option_defaults()->always_capture_default();
    app.add_option("--state", chosen.state, "What the device remembers; factory-fresh when new")
        ->type_name("DIR");
    // No field is bound here, so the default shown in the help has to be spelled out.
    app.add_option_function<std::string>(
           "--speed", set_speed,
           "Virtual seconds per real second; max never waits, 0 moves only for panel calls")
        ->type_name("N")
        ->default_str("1");
    app.add_option_function<uint64_t>(
           "--seed", [&chosen](uint64_t seed) { chosen.seed = seed; }, "Repeatable random numbers")
        ->type_name("N");
    app.add_option("--first-tick", chosen.first_tick, "Where the 32-bit tick count starts")
        ->type_name("N");
    app.add_option("--card", chosen.card, "The kind of storage card")
        ->check(CLI::IsMember({"emmc", "sd", "none"}));
    app.add_option("--firmware", chosen.firmware, "Another firmware image to run")
        ->check(CLI::ExistingFile);

    for (const PortOption& option : kPorts)
        app.add_option(option.name, chosen.*option.port, option.help)
            ->type_name("PORT")
            ->group("Ports on 127.0.0.1 (0 takes a free one; DIR/ports.json names them)");

    app.add_option("--usb-tap", chosen.usb_tap, "Puts the USB link on a TAP interface instead")
        ->type_name("NAME");
    declare_wifi_options(app);
}

/// Asked before the state folder is touched, so that a taken port changes nothing.
void require_free(const PortOption& option) {
    // `option` must be an element of kPorts itself and not a copy, because the loop below runs
    // until it reaches that address.
    const uint16_t port = options().*option.port;
    // Several options may be 0, as each then gets a free port of its own.
    if (port == 0) return;
    const std::string name = std::string{option.name} + ' ' + std::to_string(port);
    // Looks only at the rows before this one, so each pair is compared once and no option with
    // itself.
    for (const PortOption* other = kPorts; other != &option; ++other)
        if (options().*other->port == port)
            throw std::runtime_error{name + " is also the " + other->name};

    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Lets the probe succeed while old connections on the port are still closing; a listening
    // socket still makes it fail.
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
    // errno is saved here because close() may overwrite it.
    const int error =
        bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    close(probe);
    if (error) throw std::runtime_error{name + ": " + std::strerror(error)};
}

} // namespace

std::optional<int> parse_command_line(int argc, char** argv) {
    CLI::App app{"Runs the KELMO Strip firmware on a simulated board.", "kelmo-sim"};
    declare_options(app);
    try {
        // Parse errors other than CLI::Success pass through to the caller; they derive from
        // std::runtime_error.
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    }
    for (const PortOption& option : kPorts) require_free(option);
    return {};
}

} // namespace sim
