/// Audio output: mono 16-bit samples at about 44.1 kHz, played in a loop from one buffer whose
/// halves the owner refills in turn. For one thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum VeskHalSaiEvent : uint8_t {
    VeskHalSaiEventHalfTransfer,     ///< The first half has been played.
    VeskHalSaiEventTransferComplete, ///< The second half has been played.
};

/// Runs in interrupt context: it only hands work to a thread.
using VeskHalSaiCallback = void (*)(VeskHalSaiEvent event, void* context);

void vesk_hal_sai_init();

/// `samples` counts both halves. The buffer must stay valid until `vesk_hal_sai_stop`.
void vesk_hal_sai_set_buffer(const int16_t* ptr, size_t samples);
void vesk_hal_sai_set_callback(VeskHalSaiCallback callback, void* context);

/// Plays from the start of the buffer. Starting twice without a stop is fatal.
void vesk_hal_sai_start();
void vesk_hal_sai_stop();

/// Keeps interrupts masked for about 16 ms.
void vesk_hal_sai_enable_amplifier();
void vesk_hal_sai_disable_amplifier();
