/// What lies at the far end of one of the device's Ethernet links.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sim/host/wire.h"

namespace sim {

class Network {
public:
    /// Takes a frame for the device. It must queue it, not answer from inside the call.
    using Transmit = std::function<void(wire::View frame)>;

    virtual ~Network() = default;

    virtual void link_up(Transmit transmit) = 0;

    /// Ends every forwarded connection. New clients wait in the queue if the link is `expected`
    /// back by itself, as during a restart, and are turned away if not. A network starts down.
    virtual void link_down(bool expected) = 0;

    /// A frame from the device; ignored while the link is down.
    virtual void receive(wire::View frame) = 0;
};

/// A TCP port on the host's 127.0.0.1 that leads to one of the device's.
struct PortForward {
    std::string name;   ///< In `ports.json`.
    uint16_t host_port; ///< 0 takes a free one.
    uint16_t device_port;
};

// All three throw `std::runtime_error` with one line for the user.

/// A computer on a cable, which asks the device for an address. Clients of the forwarded ports
/// appear under that address, and what the device sends to it reaches the host's loopback.
std::unique_ptr<Network> make_attached_computer(const std::vector<PortForward>& forwards);

/// A router, 192.168.76.1/24, whose address leads to the host's loopback and is what clients appear
/// as. Its DHCP server hands out 192.168.76.100; its DNS server, 192.168.76.2, gives the router's
/// address for "localhost" and for every name under ".localhost" or ".test". Other names and
/// addresses exist only with `internet`.
std::unique_ptr<Network> make_lan(const std::vector<PortForward>& forwards, bool internet);

/// A TAP interface of the host, created unless it exists. The host configures it.
std::unique_ptr<Network> make_tap(const std::string& name);

} // namespace sim
