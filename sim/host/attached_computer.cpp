#include "sim/host/dhcp_client.h"
#include "sim/host/network.h"
#include "sim/host/user_stack.h"

namespace sim {
namespace {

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
            stack_.start({lease->address, lease->netmask, lease->server}, transmit_);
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
