/// Hands out GPDMA1 channels. Any thread. Their owners drive them through "platform/dma.h".
#pragma once

#include <cstdint>

#include "platform/dma.h"
#include "vesk_hal/interrupt.h"

void vesk_hal_dma_init_early();
void vesk_hal_dma_deinit_early();

/// Yields a channel in its reset state with an empty interrupt slot; false when none is free.
[[nodiscard]] bool vesk_hal_dma_allocate_gpdma_channel(uint32_t* channel);
/// Stops the channel and clears its interrupt slot.
void vesk_hal_dma_free_gpdma_channel(uint32_t channel);
/// The interrupt slot of an allocated channel.
VeskHalInterruptId vesk_hal_dma_get_gpdma_interrupt_id(uint32_t channel);
