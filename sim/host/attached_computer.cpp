#include "sim/host/dhcp_client.h"
#include "sim/host/network.h"
#include "sim/host/user_stack.h"

#include <algorithm>

namespace sim {
namespace {

/// libslirp speaks with a MAC made of its address, whereas a computer has one of its own, which
/// its lease names.
wire::Bytes from_own_mac(wire::View frame) {
    constexpr size_t kSourceAt = 6, kTypeAt = 12, kArpSenderAt = 22;
    wire::Bytes own(frame.begin(), frame.end());
    if (own.size() >= kSourceAt + DhcpClient::kMac.size()) {
        std::ranges::copy(DhcpClient::kMac, own.begin() + kSourceAt);
    }
    const bool is_arp = own.size() >= kArpSenderAt + DhcpClient::kMac.size() &&
                        own[kTypeAt] == 0x08 && own[kTypeAt + 1] == 0x06;
    if (is_arp) std::ranges::copy(DhcpClient::kMac, own.begin() + kArpSenderAt);
    return own;
}

class AttachedComputer final : public Network {
public:
    explicit AttachedComputer(const std::vector<PortForward>& forwards) : stack_{forwards} {}

    void link_up(Transmit transmit) override {
        stack_.stop(true);
        transmit_ = std::move(transmit);
        dhcp_.emplace(transmit_);
    }

    void link_down(bool expected) override {
        dhcp_.reset();
        stack_.stop(expected);
    }

    void receive(wire::View frame) override {
        if (!dhcp_) {
            // This is no router: it takes only what is meant for itself.
            if (packet::ip_destination(frame).value_or(address_) == address_) stack_.receive(frame);
        } else if (const auto lease = dhcp_->receive(frame)) {
            dhcp_.reset();
            address_ = lease->address;
            stack_.start(
                {lease->address, lease->netmask, lease->server},
                [transmit = transmit_](wire::View frame) { transmit(from_own_mac(frame)); });
        }
    }

private:
    UserStack stack_;
    Transmit transmit_;
    std::optional<DhcpClient> dhcp_; ///< Until it has its lease.
    uint32_t address_ = 0;
};

} // namespace

std::unique_ptr<Network> make_attached_computer(const std::vector<PortForward>& forwards) {
    return std::make_unique<AttachedComputer>(forwards);
}

} // namespace sim
