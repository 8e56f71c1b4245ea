/// What the SDMMC controller reaches on its pins: the card, which sim/chips models.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/core/clock.h"

namespace sim {

class SdmmcCard {
public:
    /// A short response has only word 0.
    using Response = std::array<uint32_t, 4>;

    /// Nothing if the card stays silent.
    virtual std::optional<Response> command(uint8_t index, uint32_t argument,
                                            uint32_t clock_hz) = 0;

    /// How long the card keeps the host waiting in the transfer that the last command began.
    virtual Time access_time() const = 0;
    /// Whether data gets across intact to or from a host that is set up like this.
    virtual bool bus_works(unsigned width, bool ddr, uint32_t block_size) const = 0;
    /// The data of that transfer. False if the card does not take part.
    virtual bool send(std::span<uint8_t> bytes) = 0;
    virtual bool receive(std::span<const uint8_t> bytes) = 0;

protected:
    ~SdmmcCard() = default;
};

} // namespace sim
