// Reads the compiled assets with the firmware's own decoders.

#include "assets/builtin.h"
#include "lib/anim_file/anim_file.h"
#include "lib/gfx/font.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kAssets = CARD_ROOT "/ext/apps_assets";

// An absolute `path` replaces `kAssets` under the rules of `operator/`, so the full paths from
// `assets_ending_in` work as well as relative names, provided that `CARD_ROOT` is absolute. A file
// that cannot be opened gives no bytes.
Bytes read_asset(const fs::path& path) {
    std::ifstream file{kAssets / path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, {}};
}

std::vector<fs::path> assets_ending_in(std::string_view extension) {
    std::vector<fs::path> paths;
    for (const fs::path& path : fs::recursive_directory_iterator{kAssets}) {
        if (path.extension() == extension) paths.push_back(path);
    }
    // With an empty list the loops of the callers would pass without having checked a thing.
    EXPECT_FALSE(paths.empty());
    return paths;
}

class AssetSource final : public AnimFileSource {
public:
    explicit AssetSource(const fs::path& path) : content_{read_asset(path)} {}

    uint64_t size() override { return content_.size(); }

    bool read(uint32_t offset, std::span<uint8_t> bytes) override {
        if (offset + bytes.size() > content_.size()) return false;
        std::copy_n(content_.begin() + offset, bytes.size(), bytes.begin());
        return true;
    }

private:
    Bytes content_;
};

struct Film {
    size_t fps = 0;
    std::vector<Bytes> frames;
};

/// Plays a section into a buffer that starts out dirty, as it is when another section came before.
Film play(const fs::path& path, const char* section = kAnimFileDefaultSection) {
    const auto anim = anim_file_alloc(std::make_unique<AssetSource>(path), AnimFileOptionNone);
    if (!anim || !anim_file_set_section(anim.get(), AnimFilePlayFlagNone, section)) return {};
    const AnimFileInfo info = anim_file_info(anim.get());
    // Four bytes per pixel. No intermediate copy is asked for, so this buffer also carries the
    // picture from one frame to the next.
    Bytes picture(info.width * info.height * 4, 0x5A);
    anim_file_set_out_buf(anim.get(), info.width, info.height, picture.data());

    Film film{.fps = info.fps, .frames = {}};
    for (;;) {
        const AnimFileFrameFlag flags = anim_file_frame(anim.get()).flags;
        // A damaged frame discards what was collected, so callers see a failure to open, to find
        // the section or to decode alike as an empty film.
        if (flags & AnimFileFrameFlagError) return {};
        // The range was set without a loop, so the step after its last frame draws nothing and
        // ends the film; each frame is collected once.
        if (flags & AnimFileFrameFlagFinished) return film;
        film.frames.push_back(picture);
    }
}

/// The brightest channel of the darkest and of the brightest pixel.
std::pair<int, int> brightness_range(const Bytes& picture) {
    // Starts inverted, so that the first pixel sets both bounds.
    std::pair range{255, 0};
    for (size_t at = 0; at < picture.size(); at += 4) {
        const int value = std::max({picture[at], picture[at + 1], picture[at + 2]});
        range = {std::min(range.first, value), std::max(range.second, value)};
    }
    return range;
}

TEST(Animations, AllPlayToTheirEndAndMove) {
    for (const fs::path& path : assets_ending_in(".anim")) {
        const std::vector<Bytes> frames = play(path).frames;
        // Looks for the first two neighbouring frames that differ. A film that failed, has a
        // single frame or stands still has none and fails the test.
        EXPECT_NE(std::ranges::adjacent_find(frames, std::not_equal_to{}), frames.end()) << path;
    }
}

TEST(Animations, AChainOfChangesEndsInThePictureThatIsAlsoStoredWhole) {
    for (const char* path : {"settings/animations/settings_front_13x13.anim",
                             "apps_menu/animations/apps_menu_front_13x13.anim"}) {
        const Film enter = play(path, "enter");
        ASSERT_FALSE(enter.frames.empty()) << path;
        // The section must hold exactly one frame, equal to the last of `enter` in every byte.
        EXPECT_EQ(play(path, "steady").frames, std::vector<Bytes>{enter.frames.back()}) << path;
    }
}

TEST(Animations, MasksCoverTheChangeOfSceneAndLeaveNoTrace) {
    struct Mask {
        const char* name;
        size_t in_ms;
        size_t out_ms;
        int neutral;
    };
    for (const Mask& mask : {
             Mask{"kelmo/animations/transition_oval", 340, 340, 255},
             Mask{"kelmo/animations/transition_skip", 250, 250, 0},
             Mask{"shared/animations/transition_select", 100, 1000, 0},
             Mask{"kelmo/animations/transition_select_red", 100, 1000, 0},
             Mask{"kelmo/animations/transition_select_green", 100, 1000, 0},
             Mask{"kelmo/animations/transition_done_kelmo", 134, 500, 0},
             Mask{"kelmo/animations/transition_done_rest", 134, 500, 0},
             Mask{"kelmo/animations/transition_flash", 125, 125, 0},
         }) {
        SCOPED_TRACE(mask.name);
        const Film film = play(std::string{mask.name} + "_72x16.anim");
        ASSERT_FALSE(film.frames.empty());
        // The length in milliseconds, rounded down: at 60 frames per second, 41 frames would give
        // 683, within 20 of the 680 that the oval asks for.
        EXPECT_NEAR(film.frames.size() * 1000 / film.fps, mask.in_ms + mask.out_ms, 20);
        const std::pair neutral{mask.neutral, mask.neutral};
        // Equal bounds mean that the brightest channel has this one value across the whole
        // picture.
        EXPECT_EQ(brightness_range(film.frames.front()), neutral);
        EXPECT_EQ(brightness_range(film.frames.back()), neutral);
        // The frame at the moment of the change: at 60 frames per second, 340 ms would select
        // index 20.
        const auto [darkest, brightest] =
            brightness_range(film.frames[mask.in_ms * film.fps / 1000]);
        // From a neutral 0 the darkest pixel must have risen above 127; from a neutral 255 the
        // brightest must have sunk below 128.
        EXPECT_GT(mask.neutral == 0 ? darkest : 255 - brightest, 127);
    }
}

TEST(Fonts, AllCoverLatin1AndTheSignsOfTheWidgets) {
    std::u32string letters = U"▶‹›∞\u200A";
    for (char32_t letter = ' '; letter <= 0xFF; ++letter) {
        // Skips 0x7F to 0x9F, which are control characters without a picture.
        if (letter < 0x7F || letter >= 0xA0) letters += letter;
    }
    for (const fs::path& path : assets_ending_in(".font")) {
        const Bytes file = read_asset(path);
        const auto font = gfx::Font::parse(file);
        ASSERT_TRUE(font) << path;
        for (const char32_t letter : letters) {
            // A stream of `char` does not print a `char32_t` as such, so the cast shows the code
            // point as a number.
            EXPECT_GT(font->glyph_width(letter), 0) << path << " lacks " << uint32_t{letter};
        }
    }
}

TEST(Fonts, TheBuiltInFontDrawsWhatItsSheetShows) {
    const auto font = gfx::Font::parse(builtin_assets::kelmo_regular_5);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->line_height(), 9); // Two lines at a spacing of -2 fill the front display.
    const auto glyph = font->glyph('p');
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->bottom, -1);
    Bytes coverage;
    font->render(*glyph, coverage);
    std::string drawn;
    for (const uint8_t opacity : coverage) drawn += opacity == 255 ? '#' : '.';
    // In rows of three this reads ##. #.# #.# ##. #.. from top to bottom. Opacities other than 255
    // would show as dots.
    EXPECT_EQ(drawn, "##.#.##.###.#..");
}

TEST(Fonts, TheTightestTextsFitTheirPlaces) {
    constexpr int kBesideAnIcon = 72 - 8 - 2;
    constexpr int kTime = 30;
    // 30 - 1 - 8 = 21 pixels, where 8 is also the width granted to the small seconds below.
    constexpr int kTimeBeforeSeconds = kTime - 1 - 8;
    struct Place {
        const char* font;
        std::string_view text;
        int width;
    };
    for (const Place& place : {
             Place{"kelmo_regular_5", "100", 11},
             Place{"kelmo_regular_5", "Connect Wi-Fi via", kBesideAnIcon},
             Place{"kelmo_regular_5", "Charge device up", kBesideAnIcon},
             Place{"kelmo_regular_5", "Power off in 00:30", kBesideAnIcon},
             Place{"kelmo_regular_5", "No apps yet, go to", kBesideAnIcon},
             Place{"kelmo_regular_5", "Downloading 100%", 72},
             Place{"kelmo_regular_7", "59:59", kTime},
             Place{"kelmo_regular_7", "9:59", kTimeBeforeSeconds},
             Place{"kelmo_condensed_7", "24:00", kTimeBeforeSeconds},
             Place{"kelmo_superscript_7", "59", 8},
             Place{"kelmo_regular_9", "Smart home integration is", 144},
         }) {
        const Bytes file = read_asset(std::string{"shared/fonts/"} + place.font + ".font");
        const auto font = gfx::Font::parse(file);
        ASSERT_TRUE(font) << place.font;
        int width = 0;
        // Adds up the bare glyph widths; the texts are plain ASCII, so a `char` is its own code
        // point.
        for (const char letter : place.text) width += font->glyph_width(letter);
        EXPECT_LE(width, place.width) << place.text;
    }
}

} // namespace
