#include "applications/services/audio/audio.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "applications/services/audio/audio_fader.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json_config.h"
#include "vesk_hal/sai.h"

namespace {

constexpr char TAG[] = "Audio";

constexpr char kVolumePath[] = "/data/audio.json";
constexpr char kVolumeKey[] = "volume";
constexpr float kDefaultVolume = 1.0f;

constexpr uint32_t kWarmUpMs = 100;
constexpr uint32_t kCoolDownMs = 3000;
/// 46 ms: the time that the card has for each read.
constexpr size_t kHalfBufferSamples = 2048;

constexpr uint32_t kFirstHalfPlayed = 1U << VeskHalSaiEventHalfTransfer;
constexpr uint32_t kSecondHalfPlayed = 1U << VeskHalSaiEventTransferComplete;

void audio_sai_callback(VeskHalSaiEvent event, void* event_loop) {
    static_cast<vesk::EventLoop*>(event_loop)->raise(1U << event);
}

float load_volume() {
    float volume = kDefaultVolume;
    json_config_read_single_number(kVolumePath, kVolumeKey, &volume, &kDefaultVolume);
    return std::isnan(volume) ? kDefaultVolume : std::clamp(volume, 0.0f, 1.0f);
}

} // namespace

/// Off, then warming up, playing, cooling down and off again.
struct Audio {
    Audio();

    bool audio_play_file_api_message_handler(const char* path);
    bool audio_stop_api_message_handler();
    void set_volume(float volume);
    float volume() const { return volume_; }

    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 8};
    vesk::PubSub<AudioEvent> event_pubsub;

private:
    bool audio_do_load_queued_file();
    bool open_and_fill(const char* path);
    bool audio_load_file_data(std::span<int16_t> samples);
    void audio_custom_event_callback(uint32_t halves);
    void end_sound();
    void audio_enable_amplifier();
    void audio_disable_amplifier();

    const vesk::Record<Storage> storage_{"storage"};
    float volume_ = load_volume();
    vesk::LoopTimer warmup_timer_;
    vesk::LoopTimer cooldown_timer_;

    std::string queued_file_path_; ///< The sound to start next, if any.
    ScopedFile file_;
    AudioFader fader_;
    std::array<int16_t, 2 * kHalfBufferSamples> buffer_{};

    bool is_amplifier_enabled_ = false;
    bool is_sai_running_ = false;
    bool is_stopping_ = false; ///< The half that is playing is the last.
};

Audio::Audio()
    : warmup_timer_{event_loop, VeskEventLoopTimerTypeOnce,
                    [this] { audio_do_load_queued_file(); }},
      cooldown_timer_{event_loop, VeskEventLoopTimerTypeOnce, [this] {
                          vesk_hal_sai_disable_amplifier();
                          is_amplifier_enabled_ = false;
                      }} {
    vesk_hal_sai_set_buffer(buffer_.data(), buffer_.size());
    vesk_hal_sai_set_callback(audio_sai_callback, &event_loop);
    event_loop.on_custom_event([this](uint32_t halves) { audio_custom_event_callback(halves); });
}

bool Audio::audio_play_file_api_message_handler(const char* path) {
    queued_file_path_ = path;
    if (is_sai_running_) {
        fader_.fade_direction = AudioFadeDirectionOut;
        return true;
    }
    audio_enable_amplifier();
    return warmup_timer_.running() || audio_do_load_queued_file();
}

bool Audio::audio_stop_api_message_handler() {
    queued_file_path_.clear();
    if (is_sai_running_) {
        fader_.fade_direction = AudioFadeDirectionOut;
        return true;
    }
    if (!warmup_timer_.running()) return false;
    audio_disable_amplifier();
    event_pubsub.publish({AudioEventPlayEnd});
    return true;
}

void Audio::set_volume(float volume) {
    volume_ = volume;
    json_config_write_single_number(kVolumePath, kVolumeKey, volume);
    event_pubsub.publish({AudioEventVolumeUpdate});
}

bool Audio::audio_do_load_queued_file() {
    vesk_check(!is_sai_running_);
    const std::string path = std::exchange(queued_file_path_, {});
    if (path.empty() || !open_and_fill(path.c_str())) {
        file_ = {};
        audio_disable_amplifier();
        return false;
    }
    vesk_hal_sai_start();
    is_sai_running_ = true;
    return true;
}

bool Audio::open_and_fill(const char* path) {
    fader_ = {};
    is_stopping_ = false;
    file_ = ScopedFile{storage_.get(), path};
    if (!file_) {
        VESK_LOG_E(TAG, "Failed to open file: %s", path);
        return false;
    }
    if (!audio_load_file_data(buffer_)) {
        VESK_LOG_E(TAG, "Failed to load file data: %s", path);
        return false;
    }
    return true;
}

/// False, and silence, when the file has no more.
bool Audio::audio_load_file_data(std::span<int16_t> samples) {
    std::fill(samples.begin(), samples.end(), 0);
    if (file_.read(samples.data(), samples.size_bytes()) == 0) return false;
    audio_adjust_volume(fader_, volume_, samples);
    return true;
}

void Audio::audio_custom_event_callback(uint32_t halves) {
    if (!is_sai_running_) return;
    if (is_stopping_) return end_sound();

    const std::span first = std::span{buffer_}.first(kHalfBufferSamples);
    const std::span second = std::span{buffer_}.last(kHalfBufferSamples);
    const auto [played, playing] =
        halves & kSecondHalfPlayed ? std::pair{second, first} : std::pair{first, second};

    if (fader_.fade_direction == AudioFadeDirectionOut) {
        // The output stops at the end of the half that has just begun, so the fade belongs there.
        audio_adjust_volume(fader_, 1.0f, playing.last(kAudioFadeOutSamples));
        std::fill(played.begin(), played.end(), 0);
        is_stopping_ = true;
    } else if (halves == (kFirstHalfPlayed | kSecondHalfPlayed)) {
        VESK_LOG_W(TAG, "Possible SAI underrun");
        is_stopping_ = !audio_load_file_data(buffer_);
    } else {
        is_stopping_ = !audio_load_file_data(played);
    }
}

void Audio::end_sound() {
    vesk_hal_sai_stop();
    is_sai_running_ = false;
    file_ = {};
    event_pubsub.publish({AudioEventPlayEnd});
    // A subscriber may have started the next sound already.
    if (!is_sai_running_) audio_do_load_queued_file();
}

void Audio::audio_enable_amplifier() {
    cooldown_timer_.stop();
    if (std::exchange(is_amplifier_enabled_, true)) return;
    vesk_hal_sai_enable_amplifier();
    warmup_timer_.start(kWarmUpMs);
}

void Audio::audio_disable_amplifier() {
    if (is_amplifier_enabled_ && !cooldown_timer_.running()) cooldown_timer_.start(kCoolDownMs);
}

bool audio_play_file(Audio* audio, const char* path) {
    vesk_check(audio && path);
    return audio->calls.call([&] { return audio->audio_play_file_api_message_handler(path); });
}

bool audio_stop(Audio* audio) {
    vesk_check(audio);
    return audio->calls.call([&] { return audio->audio_stop_api_message_handler(); });
}

void audio_set_volume(Audio* audio, float volume) {
    vesk_check(audio && volume >= 0.0f && volume <= 1.0f);
    audio->calls.post([=] { audio->set_volume(std::round(volume * 100) / 100); });
}

float audio_get_volume(Audio* audio) {
    vesk_check(audio);
    return audio->calls.call([&] { return audio->volume(); });
}

VeskPubSub* audio_get_pubsub(Audio* audio) {
    vesk_check(audio);
    return audio->event_pubsub.handle();
}

int32_t audio_srv(void*) {
    const auto audio = std::make_unique<Audio>();
    vesk_record_create("audio", audio.get());
    audio->event_loop.run();
    return 0;
}
