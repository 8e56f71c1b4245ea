/*
 * Translates between the audio service's float volume and whole percent, and passes on only the
 * volume events of its pubsub.
 */
#include "applications/settings/sound_settings/volume_model.h"

#include <cmath>

void volume_model_set_callback(VolumeModel& model,
                               const VolumeModelVolumeChangedCallback& callback) {
    model.subscription = vesk::subscribe<AudioEvent>(audio_get_pubsub(model.audio.get()),
                                                     [callback](const AudioEvent& event) {
                                                         if (event.type == AudioEventVolumeUpdate) {
                                                             callback();
                                                         }
                                                     });
}

uint8_t volume_model_get(const VolumeModel& model) {
    // For 0.42, 42 + 4 = 46, divided by 5 gives 9 and so 45; 0.45 gives 49, again 9, and stays 45.
    // Rounding to a whole percent first keeps a float error from pushing 45 up to 50.
    const long percent = std::lround(audio_get_volume(model.audio.get()) * 100.0f);
    return static_cast<uint8_t>((percent + kVolumeStep - 1) / kVolumeStep * kVolumeStep);
}

void volume_model_set(const VolumeModel& model, uint8_t percent) {
    vesk_check(percent <= 100);
    audio_set_volume(model.audio.get(), static_cast<float>(percent) / 100.0f);
}

std::string volume_model_format(const VolumeModel& model) {
    return vesk::format("%hhu%%", volume_model_get(model));
}
