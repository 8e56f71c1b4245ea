/*
 * Joins the firmware's DMA calls to the peripheral models. The firmware configures and starts a
 * channel through platform::dma; a model moves its bytes with pull and push on a request line. The
 * two meet in the line's `channel_` pointer, which update() sets while the channel may run and
 * clears when it may not. A typical change first lets the model catch up, then alters the channel,
 * then calls the model's listener. Progress comes back through advance(), which raises flags and
 * ends or restarts the block.
 */
#include "sim/mcu/dma.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/dma.h"
#include "sim/core/complaint.h"
#include "sim/core/cpu.h"
#include "sim/core/part.h"

namespace sim {

namespace port = platform::dma;

namespace {

/// A burst has 1 to 64 beats.
constexpr unsigned kMostBeats = 64;

// The width's numeric value is the shift: 0 gives 1 byte, 1 gives 2, 2 gives 4.
size_t bytes_of(port::Width width) {
    return size_t{1} << static_cast<unsigned>(width);
}

} // namespace

// `source` and `destination` are never both set: each setter clears the other, and pull and push
// take the direction from the one that is not null. `moved` counts bytes in memory, not register
// accesses.
struct DmaChannel {
    int interrupt_line = 0;
    port::Config config;
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    size_t size = 0;
    size_t moved = 0;
    bool enabled = false;
    uint32_t flags = 0;
    uint32_t interrupts = 0;

    /// Accounts for `count` more bytes.
    void advance(size_t count) {
        // Raised only by the step that crosses the middle: with 8 bytes, going from 2 to 6 sets
        // it, going on from 6 to 8 does not.
        if (moved < size / 2 && moved + count >= size / 2) flags |= port::kHalfComplete;
        moved += count;
        // Equality is enough, because pull and push cut their count to what is left of the block.
        if (moved == size) {
            flags |= port::kComplete;
            if (config.circular) {
                moved = 0;
            } else {
                enabled = false;
            }
        }
        update();
    }

    /// Brings the request line and the interrupt line into step with the channel.
    void update() {
        DmaRequest& request = dma_request(config.request);
        // paced() comes last because it complains: a channel that is stopped or suspended must
        // not.
        if (enabled && !(flags & port::kSuspended) && paced(request)) {
            request.channel_ = this;
        } else if (request.channel_ == this) {
            // Another channel may hold this line, so a channel takes back only its own claim.
            request.channel_ = nullptr;
        }
        cpu::set_interrupt(interrupt_line, (flags & interrupts) != 0);
    }

    /// Lets the model on the request line catch up before the firmware sees the channel.
    void look() const {
        const DmaRequest& request = dma_request(config.request);
        if (request.before_) request.before_();
    }

    /// A trigger that no model raises would hold the channel for ever.
    bool paced(const DmaRequest& request) const {
        if (config.trigger == 0 || config.trigger == request.port_.trigger) return true;
        const std::string name = request.port_.name.empty()
                                     ? "request " + std::to_string(config.request)
                                     : std::string{request.port_.name};
        complain("the DMA channel of " + name + " waits for trigger input " +
                 std::to_string(config.trigger) + " before each burst, and nothing raises it");
        return false;
    }

    void update_and_tell() {
        update();
        const DmaRequest& request = dma_request(config.request);
        if (request.listener_) request.listener_();
    }

    // The line is released and its listener told while `config` still names it; only then are the
    // settings wiped. The interrupt number belongs to the channel and survives.
    void deinit() {
        enabled = false;
        flags = 0;
        update_and_tell();
        *this = {.interrupt_line = interrupt_line, .config = {}};
    }
};

namespace {

struct Dma : Part {
    std::array<DmaChannel, port::kChannelCount> channels;
    std::array<DmaRequest, 128> requests;

    Dma() {
        for (int number = 0; DmaChannel & channel : channels) {
            // Two runs of numbers: channels 0 to 7 get 29 to 36, channel 8 gets 80 and channel 15
            // gets 87.
            channel.interrupt_line = number < 8 ? 29 + number : 80 + number - 8;
            ++number;
        }
    }

    void on_stop(bool) override {
        for (DmaChannel& channel : channels) channel.deinit();
    }
};

DmaChannel& channel_at(port::Channel number) {
    return get<Dma>().channels.at(number);
}

/// The channel as the firmware is about to see it.
DmaChannel& look_at(port::Channel number) {
    DmaChannel& channel = channel_at(number);
    channel.look();
    return channel;
}

// The look comes first, so that bytes already due are moved under the old state. `change` must
// leave `config.request` alone, or the old line would keep pointing at the channel.
template <class Change>
void change_channel(port::Channel number, Change change) {
    const Access access;
    DmaChannel& channel = look_at(number);
    change(channel);
    channel.update_and_tell();
}

} // namespace

uint8_t DmaRequest::trigger() const {
    return channel_ ? channel_->config.trigger : 0;
}

size_t DmaRequest::burst_bytes() const {
    return channel_ ? channel_->config.memory_burst * beat_bytes() : 0;
}

// Needs an armed line; the callers test `channel_` first.
size_t DmaRequest::beat_bytes() const {
    return bytes_of(channel_->config.width);
}

size_t DmaRequest::frame_bytes() const {
    return port_.frame_bytes ? port_.frame_bytes : beat_bytes();
}

// With byte beats and a 2-byte register, 8 bytes of memory make 16 bytes of accesses; with 4-byte
// beats they make 4.
size_t DmaRequest::accesses(size_t memory_bytes) const {
    return memory_bytes / beat_bytes() * frame_bytes();
}

size_t DmaRequest::remaining() const {
    return channel_ ? accesses(channel_->size - channel_->moved) : 0;
}

std::span<const uint8_t> DmaRequest::block() const {
    if (!channel_) return {};
    return {channel_->source ? channel_->source : channel_->destination, channel_->size};
}

bool DmaRequest::completion_interrupt_enabled() const {
    return channel_ && (channel_->interrupts & port::kComplete);
}

// Counts in whole beats. For `count` 6, a 2-byte register and byte beats, it takes 3 bytes from
// memory and returns 6, each byte followed by a zero.
std::span<const uint8_t> DmaRequest::pull(size_t count) {
    if (!channel_ || !channel_->source) return {};
    // Sizes and view are taken before advance(), which at the end of a block clears `channel_` or
    // sets `moved` back to 0.
    const size_t beat = beat_bytes();
    const size_t frame = frame_bytes();
    const size_t beats = std::min(count, remaining()) / frame;
    const auto moved = block().subspan(channel_->moved, beats * beat);
    channel_->advance(moved.size());
    if (beat == frame) return moved;
    converted_.assign(beats * frame, 0);
    for (size_t i = 0; i < beats; ++i) {
        std::copy_n(moved.begin() + i * beat, std::min(beat, frame),
                    converted_.begin() + i * frame);
    }
    return converted_;
}

// Part of an access at the end of `bytes` is neither stored nor counted. A beat wider than the
// register has its upper bytes set to zero.
size_t DmaRequest::push(std::span<const uint8_t> bytes) {
    if (!channel_ || !channel_->destination) return 0;
    const size_t beat = beat_bytes();
    const size_t frame = frame_bytes();
    const size_t beats = std::min(bytes.size(), remaining()) / frame;
    uint8_t* const target = channel_->destination + channel_->moved;
    for (size_t i = 0; i < beats; ++i) {
        std::fill_n(target + i * beat, beat, 0);
        std::copy_n(bytes.begin() + i * frame, std::min(beat, frame), target + i * beat);
    }
    channel_->advance(beats * beat);
    return beats * frame;
}

// `moved` stays as it is, so the firmware can still read how far the block got.
void DmaRequest::fail(uint32_t flags) {
    if (!channel_) return;
    channel_->flags |= flags;
    channel_->enabled = false;
    channel_->update_and_tell();
}

DmaRequest& dma_request(unsigned number) {
    return get<Dma>().requests.at(number);
}

void add_dma() {
    add<Dma>();
}

} // namespace sim

namespace platform::dma {

using sim::change_channel;
using sim::channel_at;
using sim::DmaChannel;
using sim::look_at;

void deinit(Channel channel) {
    const sim::Access access;
    look_at(channel).deinit();
}

// The look may finish the running block, so `enabled` is tested after it. A channel that is not
// enabled holds no line, hence no update() here.
void configure(Channel channel, const Config& config) {
    const sim::Access access;
    // The hardware ignores writes to the settings of a running channel.
    if (!look_at(channel).enabled) channel_at(channel).config = config;
}

void set_source(Channel channel, const void* memory, size_t size) {
    change_channel(channel, [&](DmaChannel& c) {
        if (c.enabled) return;
        c.source = static_cast<const uint8_t*>(memory);
        c.destination = nullptr;
        c.size = size;
        c.moved = 0;
    });
}

void set_destination(Channel channel, void* memory, size_t size) {
    change_channel(channel, [&](DmaChannel& c) {
        if (c.enabled) return;
        c.source = nullptr;
        c.destination = static_cast<uint8_t*>(memory);
        c.size = size;
        c.moved = 0;
    });
}

void enable(Channel channel) {
    change_channel(channel, [](DmaChannel& c) {
        if (c.enabled) return;
        const bool reads = c.config.direction == Direction::MemoryToPeripheral;
        // The block must hold whole beats, and a burst has 1 to 64 of them.
        const bool settings = c.size % sim::bytes_of(c.config.width) == 0 &&
                              c.config.memory_burst >= 1 &&
                              c.config.memory_burst <= sim::kMostBeats;
        c.moved = 0;
        // The pointer must suit the configured direction: a block given to set_source does not
        // start a channel that writes to memory. A channel whose trigger nothing raises still
        // counts as enabled, though its line stays unarmed.
        c.enabled = settings && c.size > 0 && (reads ? c.source : c.destination) != nullptr;
        if (!c.enabled) c.flags |= kSettingError;
    });
}

bool is_enabled(Channel channel) {
    const sim::Poll poll;
    return look_at(channel).enabled;
}

// The channel stays enabled but gives up its line, so a new block is ignored until reset().
void suspend(Channel channel) {
    change_channel(channel, [](DmaChannel& c) {
        if (c.enabled) c.flags |= kSuspended;
    });
}

void reset(Channel channel) {
    change_channel(channel, [](DmaChannel& c) {
        c.enabled = false;
        c.flags &= ~kSuspended;
    });
}

// In bytes of memory, unlike DmaRequest::remaining(), which counts register accesses.
size_t remaining(Channel channel) {
    const sim::Poll poll;
    const DmaChannel& c = look_at(channel);
    return c.size - c.moved;
}

uint32_t flags(Channel channel) {
    const sim::Poll poll;
    return look_at(channel).flags;
}

void clear_flags(Channel channel, uint32_t mask) {
    const sim::Access access;
    // A suspended channel stays so until it is reset.
    look_at(channel).flags &= ~mask | kSuspended;
    // Clearing flags can lower the interrupt line but arms or stops nothing, so the listener is
    // not called.
    channel_at(channel).update();
}

// If a flag in `mask` is already set, the interrupt line rises at once.
void enable_interrupts(Channel channel, uint32_t mask) {
    change_channel(channel, [&](DmaChannel& c) { c.interrupts |= mask; });
}

void disable_interrupts(Channel channel, uint32_t mask) {
    change_channel(channel, [&](DmaChannel& c) { c.interrupts &= ~mask; });
}

uint32_t enabled_interrupts(Channel channel) {
    return channel_at(channel).interrupts;
}

} // namespace platform::dma
