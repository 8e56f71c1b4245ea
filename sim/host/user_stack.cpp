#include "sim/host/user_stack.h"

#include <slirp/libslirp.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <system_error>

#include "sim/core/state_folder.h"

namespace sim {
namespace {

/// The stack's slower timers are served by the turns that the board makes anyway.
constexpr uint32_t kLongestAlarmMs = 100;

constexpr std::pair<int, short> kPollBits[] = {
    {SLIRP_POLL_IN, POLLIN},   {SLIRP_POLL_OUT, POLLOUT}, {SLIRP_POLL_PRI, POLLPRI},
    {SLIRP_POLL_ERR, POLLERR}, {SLIRP_POLL_HUP, POLLHUP},
};

in_addr to_in_addr(uint32_t address) {
    return {htonl(address)};
}

/// A client that has closed its end, or whose socket now serves another, has left.
bool client_waits(int client, uint16_t port) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(client, reinterpret_cast<sockaddr*>(&peer), &size) < 0) return false;
    pollfd hang_up{client, POLLRDHUP, 0};
    return ntohs(peer.sin_port) == port && ::poll(&hang_up, 1, 0) == 0;
}

} // namespace

UserStack::UserStack(const std::vector<PortForward>& forwards) : slirp_{nullptr, slirp_cleanup} {
    // libslirp writes to sockets whose client may have gone.
    std::signal(SIGPIPE, SIG_IGN);
    for (const PortForward& forward : forwards) listeners_.push_back(listen_on(forward));
}

const SlirpCb& UserStack::callbacks() {
    static const SlirpCb table = [] {
        SlirpCb callbacks{};
        callbacks.send_packet = [](const void* data, size_t size, void* opaque) {
            UserStack& stack = *static_cast<UserStack*>(opaque);
            const wire::View frame{static_cast<const uint8_t*>(data), size};
            stack.finished_.from_stack(frame, now());
            stack.unanswered_.from_stack(frame, now(), std::exchange(stack.last_client_, -1));
            stack.transmit_(frame);
            stack.wait_for_syns();
            return static_cast<ssize_t>(size);
        };
        callbacks.clock_get_ns = [](void*) { return now(); };
        callbacks.guest_error = [](const char*, void*) {};
        // libslirp registers a client's socket as it accepts it, and then sends its SYN.
        callbacks.register_poll_fd = [](int fd, void* opaque) {
            static_cast<UserStack*>(opaque)->last_client_ = fd;
        };
        callbacks.unregister_poll_fd = [](int, void*) {};
        callbacks.notify = [](void*) {};
        return callbacks;
    }();
    return table;
}

auto UserStack::listen_on(const PortForward& forward) -> Listener {
    Descriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{AF_INET, htons(forward.host_port), to_in_addr(INADDR_LOOPBACK), {}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (::bind(socket.get(), generic, size) < 0 || ::listen(socket.get(), SOMAXCONN) < 0 ||
        ::getsockname(socket.get(), generic, &size) < 0) {
        const int error = errno;
        throw std::system_error{error, std::generic_category(),
                                "cannot listen on port " + std::to_string(forward.host_port)};
    }
    announce_port(forward.name, ntohs(address.sin_port));
    return {std::move(socket), ntohs(address.sin_port), forward.device_port};
}

void UserStack::start(const Config& config, Network::Transmit transmit) {
    stop(true);
    SlirpConfig settings{};
    settings.version = 4;
    settings.in_enabled = true;
    settings.vnetwork = to_in_addr(config.own_address & config.netmask);
    settings.vnetmask = to_in_addr(config.netmask);
    settings.vhost = to_in_addr(config.own_address);
    settings.vdhcp_start = to_in_addr(config.device_address);
    settings.vnameserver = to_in_addr(config.dns_address.value_or(0));
    settings.if_mtu = config.mtu;
    settings.disable_dhcp = settings.disable_dns = !config.dns_address;
    transmit_ = std::move(transmit);
    slirp_.reset(slirp_new(&settings, &callbacks(), this));
    forward_to(config.device_address);
}

void UserStack::stop(bool keep_clients_waiting) {
    keep_clients_waiting_ = keep_clients_waiting;
    slirp_.reset();
    finished_ = {};
    unanswered_ = {};
    resend_.stop();
    device_address_ = 0;
    prepared_ = false;
}

void UserStack::forward_to(uint32_t device_address) {
    if (!slirp_ || std::exchange(device_address_, device_address) == device_address) return;
    const in_addr loopback = to_in_addr(INADDR_LOOPBACK);
    for (const Listener& listener : listeners_) {
        slirp_remove_hostfwd(slirp_.get(), false, loopback, listener.host_port);
        // libslirp insists on a socket of its own, which queues one client and dies with the
        // stack. It gets one on any port, and then ours under the same number.
        const std::vector<pollfd> before = stack_descriptors();
        slirp_add_hostfwd(slirp_.get(), false, loopback, 0, to_in_addr(device_address),
                          listener.device_port);
        for (const pollfd& descriptor : stack_descriptors()) {
            if (std::ranges::count(before, descriptor.fd, &pollfd::fd) == 0) {
                ::dup2(listener.socket.get(), descriptor.fd);
            }
        }
    }
    prepared_ = false;
}

void UserStack::receive(wire::View frame) {
    if (!slirp_) return;
    finished_.to_stack(frame, now());
    unanswered_.to_stack(frame);
    wait_for_syns();
    slirp_input(slirp_.get(), frame.data(), static_cast<int>(frame.size()));
    end_finished_connections();
}

void UserStack::end_finished_connections() {
    // libslirp is not reentered from its own callback.
    for (const wire::Bytes& reset : finished_.take_resets()) {
        slirp_input(slirp_.get(), reset.data(), static_cast<int>(reset.size()));
    }
}

void UserStack::resend_syns() {
    for (const wire::Bytes& syn : unanswered_.take_due(now(), client_waits)) transmit_(syn);
    wait_for_syns();
}

void UserStack::wait_for_syns() {
    if (const Time due = unanswered_.next_due(); due == kNever) {
        resend_.stop();
    } else if (resend_.deadline() != due) {
        resend_.start_at(due);
    }
}

std::vector<pollfd> UserStack::stack_descriptors() {
    std::vector<pollfd> descriptors;
    append_stack_descriptors(descriptors);
    return descriptors;
}

/// Returns the milliseconds until the stack's next timer.
uint32_t UserStack::append_stack_descriptors(std::vector<pollfd>& descriptors) {
    struct List {
        std::vector<pollfd>& descriptors;
        int count = 0;
    } list{descriptors};
    const auto add = [](int fd, int wanted, void* opaque) {
        List& list = *static_cast<List*>(opaque);
        pollfd& descriptor = list.descriptors.emplace_back(pollfd{fd, 0, 0});
        for (const auto& [theirs, ours] : kPollBits) {
            descriptor.events |= wanted & theirs ? ours : 0;
        }
        return list.count++;
    };
    uint32_t timeout_ms = UINT32_MAX;
    slirp_pollfds_fill(slirp_.get(), &timeout_ms, add, &list);
    return timeout_ms;
}

void UserStack::prepare(std::vector<pollfd>& descriptors) {
    prepared_ = true;
    if (slirp_) {
        const uint32_t timeout_ms = append_stack_descriptors(descriptors);
        if (timeout_ms <= kLongestAlarmMs && !alarm_.running()) alarm_.start(timeout_ms * 1_ms);
    } else if (!keep_clients_waiting_) {
        for (const Listener& listener : listeners_) {
            descriptors.push_back({listener.socket.get(), POLLIN, 0});
        }
    }
}

void UserStack::dispatch(std::span<const pollfd> descriptors) {
    if (!prepared_) return;
    if (!slirp_) {
        for (const pollfd& listener : descriptors) {
            if (listener.revents) Descriptor turned_away{::accept(listener.fd, nullptr, nullptr)};
        }
        return;
    }
    const auto get_events = [](int index, void* opaque) {
        const short ready = (*static_cast<std::span<const pollfd>*>(opaque))[index].revents;
        int events = 0;
        for (const auto& [theirs, ours] : kPollBits) events |= ready & ours ? theirs : 0;
        return events;
    };
    slirp_pollfds_poll(slirp_.get(), false, get_events, &descriptors);
    end_finished_connections();
}

} // namespace sim
