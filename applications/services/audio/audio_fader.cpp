#include "applications/services/audio/audio_fader.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kFadeFull = 4410;
constexpr int32_t kFadeInStep = 100;
constexpr int32_t kFadeOutStep = -kFadeFull / int32_t{kAudioFadeOutSamples};

} // namespace

void audio_adjust_volume(AudioFader& fader, float volume, std::span<int16_t> samples) {
    const int32_t step = fader.fade_direction == AudioFadeDirectionIn ? kFadeInStep : kFadeOutStep;
    for (int16_t& sample : samples) {
        // The ratio first: at full level it is exactly 1, and the sample passes unchanged.
        const float level = static_cast<float>(fader.fade_counter) / kFadeFull;
        sample = static_cast<int16_t>(std::lround(sample * volume * level));
        fader.fade_counter = std::clamp<int32_t>(fader.fade_counter + step, 0, kFadeFull);
    }
}
