#include "applications/services/audio/audio_fader.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t FadeFull = 4410;
constexpr int32_t FadeInStep = 100;
constexpr int32_t FadeOutStep = -10;

} // namespace

void audio_adjust_volume(AudioFader& fader, float volume, std::span<int16_t> samples) {
    const int32_t step = fader.fade_direction == AudioFadeDirectionIn ? FadeInStep : FadeOutStep;
    for (int16_t& sample : samples) {
        // The ratio first: at full level it is exactly 1, and the sample passes unchanged.
        const float level = static_cast<float>(fader.fade_counter) / FadeFull;
        sample = static_cast<int16_t>(std::lround(sample * volume * level));
        fader.fade_counter = std::clamp<int32_t>(fader.fade_counter + step, 0, FadeFull);
    }
}
