/// The Wi-Fi/BLE co-processor, at the far end of USART1 (frames) and USART2 (log, boot loader).
///
/// To add a channel, derive from `Channel` in a file of its own and list it in `channels.cpp`.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/core/clock.h"
#include "sim/core/part.h"

namespace sim {
class SerialLine;
}

namespace sim::coprocessor {

using Bytes = std::span<const uint8_t>;

class Channel;

/// Reset and boot pins, the start-up echo, framing and the announcement of channels.
///
/// The microcontroller never repeats the start-up exchange, so after a restart of this chip alone
/// the model picks the link up where it was.
class Chip : public Part {
public:
    static constexpr uint8_t kMetaChannel = 11;
    static constexpr size_t kMaxPayload = 1019;

    enum class Fault { None, Absent, WrongEcho, BadCrc, Stalled };

    Chip();

    /// Lasts through resets and power cuts, until it is set to `None`.
    void set_fault(Fault fault);

    /// Puts one frame on the line, whoever listens.
    void send_frame(uint8_t channel, Bytes payload);
    /// Frames that the microcontroller has yet to take.
    size_t backlog() const;

    /// Writes a line to the log on USART2.
    void log(std::string_view text);

    /// Calls `listener` when the boot loader starts, and owns USART2, and when a reset ends it.
    void on_boot_loader(std::function<void(bool running)> listener);

    /// Since the last reset.
    Time uptime() const { return now() - started_at_; }

    void on_reset(Reset reset) override;
    void on_stop(bool power_lost) override;
    void describe(Report& report) const override;

private:
    friend class Channel;

    enum class Phase { Off, Booting, Running, BootLoader };

    void halt();
    void boot();
    void finish_boot();
    void update_cts();
    void receive(Bytes bytes);
    void handle_frame();
    void announce_channels();
    bool is_open(uint8_t channel) const;

    SerialLine& link_;
    SerialLine& log_line_;
    Timer boot_timer_{[this] { finish_boot(); }};
    std::function<void(bool)> boot_loader_listener_;
    std::array<Channel*, kMetaChannel> channels_{};

    Phase phase_ = Phase::Off;
    Fault fault_ = Fault::None;
    bool boot_pin_low_ = false;
    Time started_at_ = 0;
    unsigned starts_ = 0;

    // What is known of the microcontroller's side, until that is reset.
    bool host_sends_frames_ = false;
    std::bitset<kMetaChannel> host_channels_;
    std::vector<uint8_t> frame_;
    unsigned heartbeats_ = 0;
    unsigned bad_frames_ = 0;
};

/// One service of the co-processor's firmware. It is announced whenever the link starts.
class Channel : public Part {
public:
    /// Both sides have announced the channel, and the firmware listens.
    virtual void on_open() {}
    virtual void on_frame([[maybe_unused]] Bytes payload) {}
    /// The chip is reset or without power: stop timers, forget what was in its RAM.
    virtual void on_halt() {}

protected:
    Channel(Chip& chip, uint8_t id);

    bool is_open() const { return chip_.is_open(id_); }
    /// One frame; dropped unless the channel is open.
    void send(Bytes payload);

    Chip& chip_;

private:
    uint8_t id_;
};

/// Adds the chip and all its channels to the board.
void build();

} // namespace sim::coprocessor
