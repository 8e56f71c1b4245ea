/// Volume and click-free starts and stops. No thread, no hardware.
#pragma once

#include <cstdint>
#include <span>

enum AudioFadeDirection : uint8_t {
    AudioFadeDirectionIn,  ///< 1 ms at 44.1 kHz.
    AudioFadeDirectionOut, ///< 10 ms.
};

inline constexpr size_t kAudioFadeOutSamples = 441;

/// A fresh one fades in from silence.
struct AudioFader {
    AudioFadeDirection fade_direction = AudioFadeDirectionIn;
    int32_t fade_counter = 0;
};

/// Scales `samples` by `volume` (0 to 1) and the fade, which moves on by as many samples.
void audio_adjust_volume(AudioFader& fader, float volume, std::span<int16_t> samples);
