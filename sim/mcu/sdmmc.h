/// The SDMMC1 controller, with the card on its pins.
#pragma once

#include <array>
#include <vector>

#include "platform/sdmmc.h"
#include "sim/core/part.h"
#include "sim/mcu/sdmmc_card.h"

namespace sim {

class Pin;

class Sdmmc : public Part {
public:
    /// What the firmware sets and reads; a reset returns it to these values.
    struct Registers {
        platform::sdmmc::BusConfig bus;
        bool powered = false;
        platform::sdmmc::Command command;
        SdmmcCard::Response response{};
        platform::sdmmc::DataConfig data;
        uint8_t* dma_buffer = nullptr;
        uint32_t flags = 0;
        uint32_t interrupts = 0;
    };

    explicit Sdmmc(SdmmcCard& card);

    Registers registers;

    void send_command(const platform::sdmmc::Command& command);
    void reset_data();
    uint32_t read_fifo();
    uint32_t flags() const;
    /// Nothing that a waiting loop could see happens before the board's next event.
    Time pause_time() const;
    void update_interrupt() const;

    uint32_t card_clock_hz() const;

    void on_stop(bool) override { reset(); }

private:
    void reset();
    void raise(uint32_t flags);
    Time clocks(uint64_t count) const;
    bool reaches_card() const;
    void finish_command();
    void start_data();
    void finish_data();

    SdmmcCard& card_;
    std::array<const Pin*, 6> pins_;
    std::vector<uint8_t> fifo_;
    size_t fifo_position_ = 0;
    Timer command_end_{[this] { finish_command(); }};
    Timer data_end_{[this] { finish_data(); }};
};

} // namespace sim
