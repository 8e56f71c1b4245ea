#include "sim/mcu/dma.h"

#include <algorithm>
#include <array>

#include "platform/dma.h"
#include "sim/core/cpu.h"
#include "sim/core/part.h"

namespace sim {

namespace port = platform::dma;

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
        if (moved < size / 2 && moved + count >= size / 2) flags |= port::kHalfComplete;
        moved += count;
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
        if (enabled && !(flags & port::kSuspended)) {
            request.channel_ = this;
        } else if (request.channel_ == this) {
            request.channel_ = nullptr;
        }
        cpu::set_interrupt(interrupt_line, (flags & interrupts) != 0);
    }

    void update_and_tell() {
        update();
        const DmaRequest& request = dma_request(config.request);
        if (request.listener_) request.listener_();
    }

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

template <class Change>
void change_channel(port::Channel number, Change change) {
    const Access access;
    DmaChannel& channel = channel_at(number);
    change(channel);
    channel.update_and_tell();
}

} // namespace

size_t DmaRequest::remaining() const {
    return channel_ ? channel_->size - channel_->moved : 0;
}

std::span<const uint8_t> DmaRequest::block() const {
    if (!channel_) return {};
    return {channel_->source ? channel_->source : channel_->destination, channel_->size};
}

bool DmaRequest::completion_interrupt_enabled() const {
    return channel_ && (channel_->interrupts & port::kComplete);
}

std::span<const uint8_t> DmaRequest::pull(size_t count) {
    if (!channel_ || !channel_->source) return {};
    const auto bytes = block().subspan(channel_->moved, std::min(count, remaining()));
    channel_->advance(bytes.size());
    return bytes;
}

size_t DmaRequest::push(std::span<const uint8_t> bytes) {
    if (!channel_ || !channel_->destination) return 0;
    const size_t count = std::min(bytes.size(), remaining());
    std::copy_n(bytes.begin(), count, channel_->destination + channel_->moved);
    channel_->advance(count);
    return count;
}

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

void deinit(Channel channel) {
    const sim::Access access;
    channel_at(channel).deinit();
}

void configure(Channel channel, const Config& config) {
    const sim::Access access;
    // The hardware ignores writes to the settings of a running channel.
    if (!channel_at(channel).enabled) channel_at(channel).config = config;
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
        c.moved = 0;
        c.enabled = c.size > 0 && (reads ? c.source : c.destination) != nullptr;
        if (!c.enabled) c.flags |= kSettingError;
    });
}

bool is_enabled(Channel channel) {
    const sim::Poll poll;
    return channel_at(channel).enabled;
}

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

size_t remaining(Channel channel) {
    const sim::Poll poll;
    return channel_at(channel).size - channel_at(channel).moved;
}

uint32_t flags(Channel channel) {
    const sim::Poll poll;
    return channel_at(channel).flags;
}

void clear_flags(Channel channel, uint32_t mask) {
    const sim::Access access;
    // A suspended channel stays so until it is reset.
    channel_at(channel).flags &= ~mask | kSuspended;
    channel_at(channel).update();
}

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
