/*
 * Lends out GPDMA channels and tracks them in one table. A driver allocates a channel, asks for
 * its interrupt slot, and frees it when done. Allocation and release change the table inside a
 * critical section, so two threads cannot get the same channel.
 */
#include "vesk_hal/dma.h"

#include <array>

#include "lib/vesk/vesk.h"
#include "vesk_hal/bus.h"

namespace {

/// Channels 12 to 15 can address in two dimensions, and are kept for a driver that needs that.
constexpr uint32_t kLinearChannels = 12;

struct VeskHalGpdmaChannel {
    bool allocated = false;
    VeskHalInterruptId interrupt_id{};
};

std::array<VeskHalGpdmaChannel, platform::dma::kChannelCount> vesk_hal_gpdma_channel;

// Turns a caller's number into its table entry and crashes on one that is out of range or not
// handed out, which also catches a double free.
VeskHalGpdmaChannel& allocated_channel(uint32_t channel) {
    if (channel >= vesk_hal_gpdma_channel.size()) vesk_crash("Invalid GPDMA channel");
    VeskHalGpdmaChannel& entry = vesk_hal_gpdma_channel[channel];
    if (!entry.allocated) vesk_crash("GPDMA channel is not allocated");
    return entry;
}

} // namespace

void vesk_hal_dma_init_early() {
    vesk_hal_bus_enable(VeskHalBusGPDMA1);
    vesk_hal_bus_enable(VeskHalBusLPDMA1);
}

void vesk_hal_dma_deinit_early() {
    vesk_hal_bus_disable(VeskHalBusGPDMA1);
    vesk_hal_bus_disable(VeskHalBusLPDMA1);
}

bool vesk_hal_dma_allocate_gpdma_channel(uint32_t* channel) {
    const vesk::CriticalSection critical;
    // Tries 11 first and 0 last. The decrement sits in the condition because an unsigned
    // `candidate >= 0` would never end the loop.
    for (uint32_t candidate = kLinearChannels; candidate-- > 0;) {
        VeskHalGpdmaChannel& entry = vesk_hal_gpdma_channel[candidate];
        if (entry.allocated) continue;

        entry = {true,
                 static_cast<VeskHalInterruptId>(VeskHalInterruptIdGPDMA1Channel0 + candidate)};
        vesk_hal_interrupt_set_isr(entry.interrupt_id, nullptr, nullptr);
        platform::dma::deinit(candidate);
        *channel = candidate;
        return true;
    }
    return false;
}

void vesk_hal_dma_free_gpdma_channel(uint32_t channel) {
    const vesk::CriticalSection critical;
    VeskHalGpdmaChannel& entry = allocated_channel(channel);
    entry.allocated = false;
    // The channel stops before its handler goes, so it cannot raise an interrupt that has none.
    platform::dma::deinit(channel);
    vesk_hal_interrupt_set_isr(entry.interrupt_id, nullptr, nullptr);
}

VeskHalInterruptId vesk_hal_dma_get_gpdma_interrupt_id(uint32_t channel) {
    return allocated_channel(channel).interrupt_id;
}
