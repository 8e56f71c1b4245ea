/// The audio service's volume as a percentage in steps of 5. The getters wait for the service.
#pragma once

#include "applications/services/audio/audio.h"

inline constexpr uint8_t kVolumeStep = 5;

/// Runs on the audio thread.
using VolumeModelVolumeChangedCallback = std::function<void()>;

struct VolumeModel {
    vesk::Record<Audio> audio{"audio"};
    vesk::Subscription subscription{};
};

void volume_model_set_callback(VolumeModel& model,
                               const VolumeModelVolumeChangedCallback& callback);

/// Rounds up, so that only silence reads as 0.
uint8_t volume_model_get(const VolumeModel& model);
void volume_model_set(const VolumeModel& model, uint8_t percent);
/// "45%"
std::string volume_model_format(const VolumeModel& model);
