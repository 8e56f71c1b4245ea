/// The storage card on the SDMMC bus: an eMMC chip or an SD card, answering card commands.
///
/// An image of up to 2 GiB makes it a card of the older kind, with byte addresses.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "sim/chips/card_image.h"
#include "sim/core/clock.h"
#include "sim/core/part.h"
#include "sim/mcu/sdmmc_card.h"

namespace sim {

class Card : public Part, public SdmmcCard {
public:
    enum class Kind { Emmc, Sd, None };

    /// What goes wrong with block transfers.
    enum class Fault {
        None,
        Crc,      ///< The data is corrupted on the wire.
        Stall,    ///< The transfer takes a minute.
        Slow,     ///< Programming takes 100 ms.
        Stuck,    ///< Programming never ends, and nothing is stored.
        PowerCut, ///< The supply drops in the middle of the next write.
    };

    Card();

    /// Swaps the card for another kind with the same content.
    void insert(Kind kind);
    /// The fault sets in after `good_transfers` more block transfers.
    void set_fault(Fault fault, unsigned good_transfers = 0);
    unsigned transfers() const { return transfers_; }

    std::optional<Response> command(uint8_t index, uint32_t argument, uint32_t clock_hz) override;
    Time access_time() const override;
    bool bus_works(unsigned width, bool ddr, uint32_t block_size) const override;
    bool send(std::span<uint8_t> bytes) override;
    bool receive(std::span<const uint8_t> bytes) override;

    void on_reset(Reset reset) override;

private:
    /// The values are those of the card status.
    enum class State : uint32_t { Idle, Ready, Identified, Standby, Transfer, Sending, Receiving };

    /// What CMD0 takes back.
    struct Session {
        State state = State::Idle;
        Time powered_up_at = kNever;
        Time busy_until = 0;
        uint32_t address = 0;
        uint32_t errors = 0; ///< Status bits that the next response reports.
        bool application_command = false;
        uint32_t block_length = CardImage::kBlockSize;
        uint8_t bus_width = 1;
        bool ddr = false;
        bool high_speed = false;
        uint8_t power_class = 0;

        // The transfer under way: of a register if there is one, else of blocks.
        std::vector<uint8_t> outgoing_register;
        uint64_t offset = 0;
        bool open_ended = false;
        Fault fault = Fault::None;
    };

    std::optional<Response> identification_command(uint8_t index, uint32_t argument);
    std::optional<Response> application_command(uint8_t index, uint32_t argument);
    std::optional<Response> transfer_command(uint8_t index, uint32_t argument);
    Response status();
    Response status_then(State next);
    Response operating_conditions();
    Response switch_mode(uint32_t argument);
    Response send_register(std::vector<uint8_t> bytes);
    Response start_blocks(State direction, uint32_t address, bool open_ended);
    void end_blocks();
    bool is_high_capacity() const;

    CardImage image_;
    Kind kind_ = Kind::Emmc;
    Fault fault_ = Fault::None;
    unsigned good_transfers_ = 0;
    unsigned transfers_ = 0;
    Session session_;
};

} // namespace sim
