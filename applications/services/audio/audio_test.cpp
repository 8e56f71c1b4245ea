#include "applications/services/audio/audio.h"

#include "lib/bytes/bytes.h"
#include "sim/chips/ns4168.h"
#include "sim/core/part.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

namespace {

using Samples = std::vector<int16_t>;

struct Microphone : sim::Part {
    Microphone() {
        sim::amplifier::on_sound([this](std::span<const int16_t> samples, uint32_t) {
            heard.insert(heard.end(), samples.begin(), samples.end());
        });
    }

    Samples heard;
};

void add_microphone() {
    sim::add<Microphone>();
}

void write_sound(const char* path, const Samples& samples) {
    storage_write_file(test::start_storage(), path,
                       text_view(byte_view(samples.data(), 2 * samples.size())));
}

struct Rig {
    static Audio* start() {
        test::start_storage();
        test::start_service(audio_srv, "audio");
        return vesk::Record<Audio>{"audio"}.get();
    }

    void wait_for_ends(int count) {
        EXPECT_TRUE(test::wait_until([&] { return ends == count; }));
    }

    const Samples& heard = sim::get<Microphone>().heard;
    Audio* audio = start();
    int ends = 0;
    vesk::Subscription subscription =
        vesk::subscribe<AudioEvent>(audio_get_pubsub(audio), [this](AudioEvent event) {
            ends += event.type == AudioEventPlayEnd;
        });
};

FIRMWARE_TEST_WITH(Audio, PlaysAFileSampleForSample, add_microphone) {
    Samples sound(10'001, 4410);
    for (size_t i = 45; i < sound.size(); ++i) sound[i] = static_cast<int16_t>(i * 7919);
    write_sound("/ext/a.snd", sound);
    Rig rig;
    ASSERT_TRUE(audio_play_file(rig.audio, "/ext/a.snd"));
    vesk_delay_ms(90);
    EXPECT_TRUE(sim::amplifier::enabled() && rig.heard.empty());
    rig.wait_for_ends(1);

    for (int16_t i = 0; i < 45; ++i) sound[i] = static_cast<int16_t>(100 * i);
    ASSERT_GE(rig.heard.size(), sound.size());
    sound.resize(rig.heard.size());
    EXPECT_TRUE(rig.heard == sound);

    vesk_delay_ms(2900);
    EXPECT_TRUE(sim::amplifier::enabled());
    vesk_delay_ms(200);
    EXPECT_FALSE(sim::amplifier::enabled());
}

FIRMWARE_TEST_WITH(Audio, ANewSoundFadesTheOldOneOut, add_microphone) {
    write_sound("/ext/long.snd", Samples(44'100, 17'640));
    write_sound("/ext/short.snd", Samples(500, -1001));
    Rig rig;
    audio_set_volume(rig.audio, 0.498f);
    EXPECT_EQ(audio_get_volume(rig.audio), 0.5f);
    audio_play_file(rig.audio, "/ext/long.snd");
    vesk_delay_ms(300);
    audio_play_file(rig.audio, "/ext/short.snd");
    rig.wait_for_ends(2);

    const auto fade = std::find(rig.heard.rbegin(), rig.heard.rend(), 8820).base() - 1;
    ASSERT_LT(fade - rig.heard.begin(), 15'000);
    for (int i = 0; i < 441; ++i) ASSERT_EQ(fade[i], 8820 - 20 * i);
    EXPECT_EQ(std::count(fade, rig.heard.end(), -501), 500 - 45);
}

FIRMWARE_TEST_WITH(Audio, AnswersForWhatItKnowsAtTheTime, add_microphone) {
    write_sound("/ext/a.snd", Samples(500, 1000));
    write_sound("/ext/empty.snd", {});
    Rig rig;
    EXPECT_FALSE(audio_stop(rig.audio));
    EXPECT_TRUE(audio_play_file(rig.audio, "/ext/missing.snd")); // Not tried until warmed up.
    EXPECT_TRUE(audio_play_file(rig.audio, "/ext/a.snd"));
    EXPECT_TRUE(audio_stop(rig.audio));
    vesk_delay_ms(500);
    EXPECT_FALSE(audio_play_file(rig.audio, "/ext/missing.snd"));
    EXPECT_FALSE(audio_play_file(rig.audio, "/ext/empty.snd"));
    vesk_delay_ms(3100);
    EXPECT_EQ(rig.ends, 1);
    EXPECT_TRUE(rig.heard.empty());
    EXPECT_FALSE(sim::amplifier::enabled());
}

FIRMWARE_TEST_WITH(Audio, KeepsTheStoredVolumeInRange, add_microphone) {
    constexpr char kPath[] = "/ext/apps_data/audio/audio.json";
    Storage* storage = test::start_storage();
    storage_simply_mkpath(storage, "/ext/apps_data/audio");
    storage_write_file(storage, kPath, R"({"volume": -3})");
    Rig rig;
    EXPECT_EQ(audio_get_volume(rig.audio), 0.0f);
    audio_set_volume(rig.audio, 0.25f);
    audio_get_volume(rig.audio);
    EXPECT_TRUE(test::contains(storage_read_file(storage, kPath, 100).value(), "0.25"));
}

} // namespace
