/*
 * Models a chip that exchanges 1024-byte frames on USART1 and writes its log on USART2. Releasing
 * the reset pin, or power-on, runs boot(); finish_boot() then enters `Running` or `BootLoader`,
 * and halt() ends either. Received bytes pass through receive(), which echoes text until a frame
 * begins, and handle_frame(), which checks each frame and hands its payload to a channel. A
 * channel is open only while the chip runs, its model is registered and the host has announced it.
 * A reset of the chip keeps what is known of the host; on_stop() forgets it.
 */
#include "sim/coprocessor/coprocessor.h"

#include <algorithm>
#include <string>

#include "sim/core/machine.h"
#include "sim/core/panel.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/usart.h"

namespace sim::coprocessor {
namespace {

constexpr char kResetPin[] = "PA4";
constexpr char kBootPin[] = "PC7";
constexpr char kCtsPin[] = "PB4";

constexpr Time kBootTime = 30_ms;
constexpr uint32_t kLogBaudRate = 230400;

// Three header bytes, up to 1019 of payload and two of check fill a frame exactly. Short payloads
// are padded, so the check always sits in the last two bytes.
constexpr size_t kFrameSize = 1024;
constexpr size_t kHeaderSize = 3;
// First byte of a two-byte payload on the meta channel; for this one the second byte is the
// channel number.
constexpr uint8_t kChannelReady = 0;
constexpr uint8_t kHeartbeat = 1;

// Highest bit first, from zero, with polynomial 0x0007. Bits pushed above the sixteenth never come
// back and are cut off at the end: the single byte 0x01 gives 0x0007.
uint16_t crc16(Bytes bytes) {
    unsigned crc = 0;
    for (const uint8_t byte : bytes) {
        crc ^= byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc & 0x8000 ? 0x0007 : 0);
    }
    return static_cast<uint16_t>(crc);
}

} // namespace

Chip::Chip()
    : link_{serial_line(platform::usart::Instance::Usart1)},
      log_line_{serial_line(platform::usart::Instance::Usart2)} {
    pin(kBootPin).fit_resistor(true);
    pin(kResetPin).fit_resistor(true);
    // Either edge halts the chip, so a boot always starts from `Off`.
    pin(kResetPin).on_change([this](bool released) {
        halt();
        if (released && machine::powered()) boot();
    });
    link_.on_receive([this](Bytes bytes) { receive(bytes); });
    panel::add_choice(
        "coprocessor", {"ok", "absent", "wrong_echo", "bad_crc", "stalled"},
        [this](size_t choice) { set_fault(static_cast<Fault>(choice)); }, 5_ms);
}

// `Absent` switches the chip off at once, but clearing it does not boot the chip: that takes a
// release of the reset pin or a power-on.
void Chip::set_fault(Fault fault) {
    fault_ = fault;
    if (fault == Fault::Absent) halt();
    update_cts();
    // Something to be damaged, so that the fault shows at once.
    if (fault == Fault::BadCrc && host_sends_frames_) {
        send_frame(kMetaChannel, std::array<uint8_t, 2>{kHeartbeat});
    }
}

// Other resets concern the microcontroller alone, and the chip runs on.
void Chip::on_reset(Reset reset) {
    if (reset == Reset::PowerOn) boot();
}

void Chip::on_stop(bool power_lost) {
    // The next bytes are again taken for start-up text, until a frame begins.
    host_sends_frames_ = false;
    host_channels_.reset();
    frame_.clear();
    link_.drop_backlog();
    if (power_lost) halt();
}

void Chip::halt() {
    boot_timer_.stop();
    log_line_.drop_backlog();
    // The phase changes before anyone is told, so a channel that sends from on_halt() finds itself
    // closed.
    const Phase ended = std::exchange(phase_, Phase::Off);
    update_cts();
    if (ended == Phase::BootLoader && boot_loader_listener_) boot_loader_listener_(false);
    if (ended != Phase::Running) return;
    for (Channel* channel : channels_) {
        if (channel) channel->on_halt();
    }
}

void Chip::boot() {
    if (fault_ == Fault::Absent) return;
    phase_ = Phase::Booting;
    // Sampled here and not when the timer ends, so moving the pin during the 30 ms changes
    // nothing.
    boot_pin_low_ = !pin(kBootPin).level();
    started_at_ = now();
    boot_timer_.start(kBootTime);
}

void Chip::finish_boot() {
    phase_ = boot_pin_low_ ? Phase::BootLoader : Phase::Running;
    ++starts_;
    update_cts();
    if (phase_ == Phase::BootLoader) {
        if (boot_loader_listener_) boot_loader_listener_(true);
        return;
    }
    // The boot loader may have left another rate on this line, so it is set before the first log
    // text.
    log_line_.set_peer_baud_rate(kLogBaudRate);
    log("Started");
    // Otherwise the announcement waits for the first good frame in handle_frame().
    if (host_sends_frames_) announce_channels();
}

void Chip::update_cts() {
    // The boot loader does not read this port, but it does not hold the line either.
    const bool takes_bytes =
        (phase_ == Phase::Running || phase_ == Phase::BootLoader) && fault_ != Fault::Stalled;
    // Low tells the host to send; otherwise the pin is released, not driven high.
    pin(kCtsPin).drive(takes_bytes ? std::optional{false} : std::nullopt);
}

void Chip::receive(Bytes bytes) {
    while (!bytes.empty()) {
        // The version is text, while every frame begins with a channel number.
        if (!host_sends_frames_ && frame_.empty() && bytes[0] > kMetaChannel) {
            const uint8_t echo = fault_ == Fault::WrongEcho ? '?' : bytes[0];
            // Outside `Running` the byte is swallowed without an echo.
            if (phase_ == Phase::Running) link_.send({&echo, 1});
            bytes = bytes.subspan(1);
            continue;
        }
        // Frames are told apart only by counting bytes, so they are collected in every phase. One
        // call may bring part of a frame or several.
        const size_t count = std::min(bytes.size(), kFrameSize - frame_.size());
        frame_.insert(frame_.end(), bytes.begin(), bytes.begin() + count);
        bytes = bytes.subspan(count);
        if (frame_.size() == kFrameSize) {
            handle_frame();
            frame_.clear();
        }
    }
}

void Chip::handle_frame() {
    const uint8_t id = frame_[0];
    const size_t size = frame_[1] | frame_[2] << 8;
    const uint16_t check = frame_[kFrameSize - 2] | frame_[kFrameSize - 1] << 8;
    // The size is tested first, so that the checksum never reads past the payload area. A damaged
    // frame does not count as a sign that the host sends frames.
    if (id > kMetaChannel || size > kMaxPayload ||
        check != crc16({frame_.data(), kHeaderSize + size})) {
        ++bad_frames_;
        return log("Dropped a damaged frame");
    }
    if (!std::exchange(host_sends_frames_, true) && phase_ == Phase::Running) announce_channels();

    const Bytes payload{frame_.data() + kHeaderSize, size};
    if (id < kMetaChannel) {
        if (is_open(id)) channels_[id]->on_frame(payload);
    } else if (size == 2 && payload[0] == kHeartbeat) {
        ++heartbeats_;
        if (phase_ == Phase::Running) send_frame(kMetaChannel, payload);
    } else if (size == 2 && payload[0] == kChannelReady && payload[1] < kMetaChannel) {
        // Remembered even while the chip is not running; announce_channels() opens the channel
        // later. A repeated announcement calls on_open() again.
        host_channels_.set(payload[1]);
        if (is_open(payload[1])) channels_[payload[1]]->on_open();
    }
}

void Chip::announce_channels() {
    log("Link is up");
    for (uint8_t id = 0; id < kMetaChannel; ++id) {
        // Sent before on_open(), so that whatever the channel sends on opening follows its
        // announcement.
        if (channels_[id]) send_frame(kMetaChannel, std::array{kChannelReady, id});
        if (is_open(id)) channels_[id]->on_open();
    }
}

bool Chip::is_open(uint8_t channel) const {
    return phase_ == Phase::Running && channels_[channel] && host_channels_[channel];
}

void Chip::send_frame(uint8_t channel, Bytes payload) {
    // The header must tell the size that is sent, or the frame breaks the link.
    payload = payload.first(std::min(payload.size(), kMaxPayload));
    // The size goes low byte first: 1000 is sent as e8 03. The bytes not named here are zero.
    std::array<uint8_t, kFrameSize> frame{channel, static_cast<uint8_t>(payload.size()),
                                          static_cast<uint8_t>(payload.size() >> 8)};
    std::copy(payload.begin(), payload.end(), frame.begin() + kHeaderSize);
    // `BadCrc` turns into 1 and flips the lowest bit of an otherwise right check.
    const uint16_t check =
        crc16({frame.data(), kHeaderSize + payload.size()}) ^ (fault_ == Fault::BadCrc);
    frame[kFrameSize - 2] = static_cast<uint8_t>(check);
    frame[kFrameSize - 1] = static_cast<uint8_t>(check >> 8);
    link_.send(frame);
}

size_t Chip::backlog() const {
    // Rounded up, so a frame that is partly taken still counts: 1025 bytes are two frames.
    return (link_.backlog() + kFrameSize - 1) / kFrameSize;
}

void Chip::log(std::string_view text) {
    if (phase_ != Phase::Running) return;
    const std::string line =
        std::to_string(uptime() / 1_ms) + " [917] " + std::string{text} + "\r\n";
    log_line_.send({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

void Chip::on_boot_loader(std::function<void(bool)> listener) {
    boot_loader_listener_ = std::move(listener);
}

void Chip::describe(Report& report) const {
    static constexpr const char* kPhases[] = {"off", "booting", "running", "boot_loader"};
    report.add("coprocessor", Report{}
                                  .add("phase", kPhases[static_cast<int>(phase_)])
                                  .add("starts", starts_)
                                  .add("linked", phase_ == Phase::Running && host_sends_frames_)
                                  .add("heartbeats", heartbeats_)
                                  .add("bad_frames", bad_frames_));
}

Channel::Channel(Chip& chip, uint8_t id) : chip_{chip}, id_{id} {
    // An id of 11 or more throws. The chip keeps a plain pointer and never clears it, so the
    // channel must live as long as the chip uses it.
    chip.channels_.at(id) = this;
}

void Channel::send(Bytes payload) {
    if (is_open()) chip_.send_frame(id_, payload);
}

} // namespace sim::coprocessor
