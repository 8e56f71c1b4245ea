/*
 * Joins one of the device's Ethernet links to a TAP interface of the Linux host. Frames from the
 * device are written straight to the descriptor; frames from the host are read when polling
 * reports them and go to the callback that `link_up` stored. The interface's carrier follows the
 * link, and while the link is down frames are dropped in both directions.
 */
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <array>
#include <system_error>

#include "sim/core/host.h"
#include "sim/host/descriptor.h"
#include "sim/host/network.h"

namespace sim {
namespace {

/// A flooding host must not keep the board from running.
constexpr int kFramesPerTurn = 64;

class Tap final : public Network, host::Source {
public:
    explicit Tap(const std::string& name) {
        ifreq request{};
        request.ifr_flags = IFF_TAP | IFF_NO_PI;
        // At most 15 characters are copied into the zeroed request, so the name keeps its
        // terminating zero.
        name.copy(request.ifr_name, IFNAMSIZ - 1);
        if (tap_.get() < 0 || ::ioctl(tap_.get(), TUNSETIFF, &request) < 0) {
            throw std::system_error{errno, std::generic_category(),
                                    "cannot open the TAP interface " + name};
        }
        set_carrier(false);
    }

    void link_up(Transmit transmit) override {
        transmit_ = std::move(transmit);
        set_carrier(true);
    }

    void link_down(bool) override {
        transmit_ = nullptr;
        set_carrier(false);
    }

    void receive(wire::View frame) override {
        // It fails while the host keeps its end down, which loses the frame as a cable would.
        if (transmit_) std::ignore = ::write(tap_.get(), frame.data(), frame.size());
    }

private:
    // The ioctl reads an `int` through the pointer, hence the parameter's type.
    void set_carrier(int present) { ::ioctl(tap_.get(), TUNSETCARRIER, &present); }

    void prepare(std::vector<pollfd>& descriptors) override {
        // A deleted interface would make every poll return at once, so its descriptor is no longer
        // offered.
        if (!deleted_) descriptors.push_back({tap_.get(), POLLIN, 0});
    }

    void dispatch(std::span<const pollfd> descriptors) override {
        if (descriptors.empty() || descriptors[0].revents == 0) return;
        std::array<uint8_t, 2048> frame;
        for (int count = 0; count < kFramesPerTurn; ++count) {
            const ssize_t size = ::read(tap_.get(), frame.data(), frame.size());
            // An empty queue also ends the loop with an error, but only EBADFD means that the
            // interface is gone.
            deleted_ = size < 0 && errno == EBADFD;
            if (size <= 0) break;
            // Frames are read even while the link is down, so that no stale ones wait for its
            // return.
            if (transmit_) transmit_({frame.data(), static_cast<size_t>(size)});
        }
    }

    // Without O_NONBLOCK, the read after the last waiting frame would block `dispatch`.
    Descriptor tap_{::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    Transmit transmit_;
    bool deleted_ = false;
};

} // namespace

std::unique_ptr<Network> make_tap(const std::string& name) {
    return std::make_unique<Tap>(name);
}

} // namespace sim
