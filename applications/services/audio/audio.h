/// Plays sound files from the card (record "audio"): headerless mono PCM, signed 16-bit
/// little-endian, 44.1 kHz.
///
/// Any thread may call. `AudioEvent` callbacks run on the audio thread and must make no call that
/// blocks on it.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>

enum AudioEventType : uint8_t {
    AudioEventVolumeUpdate,
    AudioEventPlayEnd,
};

struct AudioEvent {
    AudioEventType type;
};

struct Audio;

int32_t audio_srv(void* context);

/// Queues `path` for playback, fading out whatever is playing; blocks until the service has
/// answered. False only when the sound had to start at once and could not be read. The audio thread
/// opens the file, so "/data" and "/assets" would mean its folders, not the caller's.
bool audio_play_file(Audio* audio, const char* path);

/// Fades out; blocks. True when something was playing or about to.
bool audio_stop(Audio* audio);

/// `volume` from 0 to 1, kept in hundredths and saved. Does not wait for the service.
void audio_set_volume(Audio* audio, float volume);
/// Blocks.
float audio_get_volume(Audio* audio);

/// Pub/sub of `AudioEvent`.
VeskPubSub* audio_get_pubsub(Audio* audio);
