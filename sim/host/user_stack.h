/// The host's IP stack on a link, in user space (libslirp): it turns the device's connections into
/// the host's and the other way round.
#pragma once

#include <optional>

#include "sim/core/host.h"
#include "sim/host/descriptor.h"
#include "sim/host/finished_connections.h"
#include "sim/host/network.h"
#include "sim/host/unanswered_syns.h"

struct Slirp;
struct SlirpCb;

namespace sim {

/// Its listening ports are bound at once and for good; the stack behind them comes and goes.
class UserStack final : host::Source {
public:
    /// Addresses are in host order.
    struct Config {
        uint32_t own_address;
        uint32_t netmask;
        /// Where forwarded clients are sent, and what the DHCP server hands out.
        uint32_t device_address;
        /// Set, it makes the stack a DHCP server, and a relay to the host's resolver there.
        std::optional<uint32_t> dns_address{};
        /// libslirp ignores the segment size that the device names when it opens a connection.
        size_t mtu = 1500;
    };

    explicit UserStack(const std::vector<PortForward>& forwards);

    void start(const Config& config, Network::Transmit transmit);
    /// Until the next start, clients wait in the queue or are turned away.
    void stop(bool keep_clients_waiting);

    /// Sends later clients to another address.
    void forward_to(uint32_t device_address);

    /// Reaches whatever address the frame names: the caller decides what may pass.
    void receive(wire::View frame);

private:
    struct Listener {
        Descriptor socket;
        uint16_t host_port;
        uint16_t device_port;
    };

    static Listener listen_on(const PortForward& forward);
    static const SlirpCb& callbacks();
    /// Hands libslirp the resets that its last call made due.
    void end_finished_connections();
    /// Sends the device the SYNs that are due again, and sets the time for the next ones.
    void resend_syns();
    void wait_for_syns();
    std::vector<pollfd> stack_descriptors();
    uint32_t append_stack_descriptors(std::vector<pollfd>& descriptors);

    void prepare(std::vector<pollfd>& descriptors) override;
    void dispatch(std::span<const pollfd> descriptors) override;

    std::vector<Listener> listeners_;
    bool keep_clients_waiting_ = false;

    Network::Transmit transmit_;
    FinishedConnections finished_;
    UnansweredSyns unanswered_;
    Timer resend_{[this] { resend_syns(); }};
    std::unique_ptr<Slirp, void (*)(Slirp*)> slirp_;
    uint32_t device_address_ = 0;

    /// The socket of libslirp's last new client, whose SYN it sends next.
    int last_client_ = -1;
    /// False once the descriptors last prepared no longer stand for what they did.
    bool prepared_ = false;
    /// Only ends the board's sleep; the stack's timers run in `dispatch`.
    Timer alarm_{[] {}};
};

} // namespace sim
