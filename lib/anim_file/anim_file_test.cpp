/*
 * Builds small animations in memory, plays them through the public functions and compares
 * pictures, flags and refusals with what is expected. A `Film` is turned into file bytes, sound or
 * wrong in a chosen respect; a `MemorySource` serves them, and a `Player` opens them and lends the
 * animation a picture to draw into. A frame changes only what its mask names, so the picture
 * depends on the steps taken before. One test takes its file from the asset compiler instead, and
 * the last one plays files with random damage.
 */
#include "lib/anim_file/anim_file.h"

#include "tests/support/firmware_test.h"
#include "tests/support/host_tools.h"

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// The header stores the colour format by its position here, so 3 is the first unknown one.
enum : uint8_t { kBgr888, kGray4, kBgra8888 };
// The mask encoding fills the high four bits of a frame's first byte and the pixel encoding the
// low four, so one of each is joined with `|`.
enum : uint8_t { kBlack = 0x00, kWhite = 0x10, kRleBlack = 0x20, kRleWhite = 0x30, kBitmap = 0x40 };
constexpr uint8_t kRaw = 0, kRle = 1, kQoi = 2;

constexpr auto kError = AnimFileFrameFlagError;
constexpr auto kLast = AnimFileFrameFlagLast;
constexpr auto kFinished = AnimFileFrameFlagFinished;
constexpr auto kLooping = AnimFileFrameFlagLooping;
constexpr auto kSwitch = AnimFileFrameFlagSwitchToRequested;

// Lowest byte first: 600 in two bytes becomes 0x58, 0x02.
void append(Bytes& bytes, size_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void append(Bytes& bytes, const auto& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

struct Frame {
    uint8_t encoding;
    Bytes pixels;
    // Counted in bits, and written as given whatever the size of `mask`.
    uint16_t mask_bits = 0;
    Bytes mask = {};
};

struct Section {
    std::string name;
    uint32_t start;
    // Inclusive: 0 to 2 plays three frames.
    uint32_t end;
    // Added to the true offset of the first frame, for a section that points elsewhere.
    int offset_error = 0;
};

struct Film {
    uint8_t width;
    uint8_t height;
    uint8_t format;
    std::vector<Frame> frames;
    std::vector<Section> sections = {};

    // Lays out a header of 34 bytes, the section table and then the frames. Section offsets count
    // from the start of the file, so the frames are put together first to learn where each begins.
    // `section.start` has to name an existing frame, as it indexes `offsets`; `end` may lie beyond
    // them.
    Bytes file() const {
        Bytes chunk;
        std::vector<size_t> offsets;
        for (const Frame& frame : frames) {
            offsets.push_back(chunk.size());
            append(chunk, frame.encoding, 1);
            append(chunk, frame.mask_bits, 2);
            append(chunk, frame.pixels.size(), 2);
            append(chunk, frame.mask);
            append(chunk, frame.pixels);
        }
        // The default section spans the whole film and comes first, so a film needs at least one
        // frame.
        std::vector<Section> all{{"default", 0, static_cast<uint32_t>(frames.size() - 1)}};
        all.insert(all.end(), sections.begin(), sections.end());
        size_t sections_size = 0;
        // Three numbers of 4 bytes and the NUL after the name make 13.
        for (const Section& section : all) sections_size += 13 + section.name.size();

        Bytes bytes{'b', 'i', 'c', 'y', 'c', 'l', 'e', '1', 0, width, height, format};
        append(bytes, Bytes{32, 0, 32, 0, 25, 0}); // longest mask, longest pixels, fps
        // These land at offsets 18, 22, 26 and 30, where the test of damaged files patches them.
        for (const size_t value : {sections_size, chunk.size(), all.size(), frames.size()}) {
            append(bytes, value, 4);
        }
        for (const Section& section : all) {
            append(bytes, section.start, 4);
            append(bytes, section.end, 4);
            append(bytes, 34 + sections_size + offsets[section.start] + section.offset_error, 4);
            append(bytes, section.name + '\0');
        }
        append(bytes, chunk);
        return bytes;
    }
};

struct MemorySource : AnimFileSource {
    explicit MemorySource(Bytes content) : bytes{std::move(content)} {}

    // `missing` makes the source claim bytes that `read` then fails to deliver.
    uint64_t size() override { return bytes.size() + missing; }
    bool read(uint32_t offset, std::span<uint8_t> out) override {
        // Added in 64 bits, so an offset near the top of its range cannot wrap round into the
        // file.
        if (uint64_t{offset} + out.size() > bytes.size()) return false;
        std::copy_n(bytes.begin() + offset, out.size(), out.begin());
        return true;
    }

    Bytes bytes;
    uint64_t missing = 0;
};

// `anim` stays null when the file is refused, so where that can happen it has to be looked at
// before stepping.
struct Player {
    explicit Player(const Bytes& file, AnimFileOption option = AnimFileOptionNone)
        : anim{anim_file_alloc(std::make_unique<MemorySource>(file), option)} {
        if (!anim) return;
        const AnimFileInfo info = anim_file_info(anim.get());
        picture.resize(info.width * info.height * 4);
        // The animation draws straight into the picture's memory, so after a change of its size
        // the buffer has to be handed over again.
        anim_file_set_out_buf(anim.get(), info.width, info.height, picture.data());
    }

    AnimFileFrameInfo step() { return anim_file_frame(anim.get()); }
    bool play(const char* section, AnimFilePlayFlag flags = AnimFilePlayFlagNone) {
        return anim_file_set_section(anim.get(), flags, section);
    }
    // Blue is the first byte of each BGRA pixel.
    Bytes blues() const {
        Bytes values;
        for (size_t i = 0; i < picture.size(); i += 4) values.push_back(picture[i]);
        return values;
    }

    AnimFilePtr anim;
    Bytes picture;
};

/// One pixel, whose blue is the number of the frame.
Film numbered(uint8_t count, std::vector<Section> sections) {
    Film film{1, 1, kBgr888, {}, std::move(sections)};
    // Such a frame takes 8 bytes in the file, 5 of header and 3 of pixel; the section tests shift
    // their offsets by that measure.
    for (uint8_t i = 0; i < count; ++i) film.frames.push_back({kWhite | kRaw, {i, 0x77, 0x77}});
    return film;
}

FIRMWARE_TEST(AnimFile, EveryPixelCodecDecodes) {
    // Grey pixels sit two to a byte, high four bits first, and are scaled by 16: 0x1F gives 16 and
    // 240. A row of three leaves the last four bits unused. A repeat over grey counts bytes, thus
    // pairs of pixels, while over BGR and BGRA it counts whole pixels; 0x81 announces one literal
    // pixel.
    const struct {
        const char* name;
        uint8_t format;
        uint8_t encoding;
        Bytes data;
        Bytes bgra;
    } cases[] = {
        {"grey, padded",
         kGray4,
         kRaw,
         {0x1F, 0x80},
         {16, 16, 16, 255, 240, 240, 240, 255, 128, 128, 128, 255}},
        {"grey, repeated", kGray4, kRle, {0x01, 0x12}, {16, 16, 16, 255, 32, 32, 32, 255}},
        {"BGR", kBgr888, kRaw, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"BGR, repeat and literal",
         kBgr888,
         kRle,
         {0x02, 1, 2, 3, 0x81, 4, 5, 6},
         {1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
        {"BGRA", kBgra8888, kRaw, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"BGRA, repeated", kBgra8888, kRle, {0x02, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"QOI colour and run",
         kBgr888,
         kQoi,
         {0xFE, 0x10, 0x20, 0x30, 0xC1},
         {0x30, 0x20, 0x10, 255, 0x30, 0x20, 0x10, 255, 0x30, 0x20, 0x10, 255}},
        // (1, 2, 3, 4) lands in place 14 of the table.
        {"QOI alpha, differences and table",
         kBgra8888,
         kQoi,
         {0xFF, 1, 2, 3, 4, 0b01'00'10'11, 0b10'101010, 0x79, 14},
         {3, 2, 1, 4, 4, 2, 255, 4, 15, 12, 8, 4, 3, 2, 1, 4}},
    };
    for (const auto& [name, format, encoding, data, bgra] : cases) {
        const auto width = static_cast<uint8_t>(bgra.size() / 4);
        Player player{Film{width, 1, format, {{uint8_t(kWhite | encoding), data}}}.file()};
        // Only the error bit is looked at; the other flags are left to the section tests.
        EXPECT_FALSE(player.step().flags & kError) << name;
        EXPECT_EQ(player.picture, bgra) << name;
    }
}

FIRMWARE_TEST(AnimFile, MasksChooseThePixelsThatChange) {
    // One repeat operation in BGR, whose count has to match the white pixels that the mask names
    // within the picture.
    const auto repeat = [](uint8_t count, uint8_t blue) { return Bytes{count, blue, 0, 0}; };
    // The frame before paints all 16 pixels with 9, so a 9 in the result is a pixel that the mask
    // left alone. In the bitmap, 0x81 and 0x01 name pixels 0, 7 and 15.
    const std::pair<Frame, Bytes> cases[] = {
        {{kBlack | kRaw, {}}, Bytes(16, 9)},
        // Runs of 2, 3 and, escaped, 10: 010 011 111 00001010.
        {{kRleWhite | kRle, repeat(12, 1), 17, {0x4F, 0x85, 0x00}},
         {1, 1, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9}},
        // The same bits, black first.
        {{kRleBlack | kRle, repeat(3, 1), 17, {0x4F, 0x85, 0x00}},
         {9, 9, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        // The third byte lies beyond the picture.
        {{kBitmap | kRle, repeat(3, 1), 24, {0x81, 0x01, 0xFF}},
         {1, 9, 9, 9, 9, 9, 9, 1, 9, 9, 9, 9, 9, 9, 9, 1}},
    };
    for (const auto& [frame, blues] : cases) {
        // The picture has to come out the same with and without the internal buffer.
        for (const auto option : {AnimFileOptionNone, AnimFileOptionIntermediateInternalBuffer}) {
            Player player{Film{4, 4, kBgr888, {{kWhite | kRle, repeat(16, 9)}, frame}}.file(),
                          option};
            player.step();
            // The plus turns the byte into an int, which prints as a number and not as a
            // character.
            EXPECT_EQ(player.step().flags, kLast) << +frame.encoding;
            EXPECT_EQ(player.blues(), blues) << +frame.encoding;
        }
    }
}

FIRMWARE_TEST(AnimFile, WhatTheAssetCompilerWritesComesBackPixelForPixel) {
    // Changes of every density and size, so that it uses all the masks and operations it knows.
    constexpr std::string_view script = R"(
import sys, numpy as np
from asset_compiler import anim
random, opaque = np.random.default_rng(1), int(sys.argv[1])
frames = [np.full((16, 72, 4), 255, np.uint8)]
for share in (1, 0, 0.002, 0.05, 0.5):
    for spread in (1, 2, 8, 256):
        steps = random.integers(-spread, spread, (16 * 72, 4)).cumsum(0).reshape(16, 72, 4)
        steps[..., 3] = 255 if opaque else steps[..., 3] // 64
        changed = random.random((16, 72, 1)) < share
        frames.append(np.where(changed, steps.astype(np.uint8), frames[-1]))
sys.stdout.buffer.write(np.array(frames)[..., [2, 1, 0, 3]].tobytes() + anim.encode(frames, 30, {}))
)";
    // One white frame, then five shares of changed pixels times four spreads of colour make 21.
    constexpr size_t kFrames = 21, kFrameSize = 72 * 16 * 4;
    // With 1 each pixel has alpha 255; with 0 the alpha varies as well.
    for (const std::string opaque : {"0", "1"}) {
        const std::string output = test::run_on_host(ASSET_PYTHON " input " + opaque, script);
        // The raw frames come first and the encoded file follows, so with a shorter output the
        // iterators below would run past its end.
        ASSERT_GT(output.size(), kFrames * kFrameSize);
        Player player{{output.begin() + kFrames * kFrameSize, output.end()}};
        ASSERT_TRUE(player.anim);
        for (size_t frame = 0; frame < kFrames; ++frame) {
            ASSERT_FALSE(player.step().flags & kError) << frame;
            const auto expected = output.begin() + frame * kFrameSize;
            // Compared as a bool, so that a failure names the frame instead of printing 4608 bytes
            // twice.
            ASSERT_TRUE(player.picture == Bytes(expected, expected + kFrameSize)) << frame;
        }
    }
}

FIRMWARE_TEST(AnimFile, AnOffsetMovesTheWindowByFractionsOfAPixel) {
    Player player{Film{3, 1, kBgr888, {{kWhite | kRaw, {200, 0, 0, 100, 0, 0, 40, 0, 0}}}}.file(),
                  AnimFileOptionIntermediateInternalBuffer};
    player.step();
    // Half a pixel to the left mixes neighbours: (200 + 100) / 2 = 150 and (100 + 40) / 2 = 70.
    // The last pixel mixes with the transparent border, (40 + 0) / 2 = 20. The picture is redrawn
    // at once, without a step.
    anim_file_set_offset(player.anim.get(), -0.5F, 0);
    EXPECT_EQ(player.blues(), (Bytes{150, 70, 20}));

    player.picture.resize(8);
    anim_file_set_out_buf(player.anim.get(), 2, 1, player.picture.data());
    // A whole pixel shifts without mixing, so the window of two shows the second and third pixel.
    anim_file_set_offset(player.anim.get(), -1, 0);
    EXPECT_EQ(player.blues(), (Bytes{100, 40}));
}

FIRMWARE_TEST(AnimFile, SectionsSwitchQueueLoopAndFinish) {
    // Two sections are called b; the steps below expect the later one, frames 3 and 4.
    Player player{numbered(5, {{"b", 0, 0}, {"a", 0, 2}, {"b", 3, 4}}).file()};
    // `index` is the frame that the step leaves behind, not the one it shows: frame 2 comes with
    // index 1. A switch that waits for nothing is the exception and reports the first frame of the
    // new section.
    const auto expect_step = [&](uint8_t shown, size_t index, AnimFileFrameFlag flags = {}) {
        const AnimFileFrameInfo frame = player.step();
        EXPECT_EQ(std::tuple(player.picture[0], frame.index, frame.flags),
                  std::tuple(shown, index, flags));
    };
    ASSERT_TRUE(player.play("a", AnimFilePlayFlagLoop));
    expect_step(0, 0, kSwitch);
    expect_step(1, 0);
    expect_step(2, 1, kLast);
    expect_step(0, 2, kLooping);

    // Names are matched by case, and a refused request leaves the loop running: the next step
    // shows frame 1.
    EXPECT_FALSE(player.play("B"));
    // The switch waits for frame 2, the end of the current pass, although the section loops.
    ASSERT_TRUE(player.play("b", AnimFilePlayFlagFinishCurrent));
    expect_step(1, 0);
    expect_step(2, 1, kLast);
    expect_step(3, 2, kSwitch);
    expect_step(4, 3, kLast);
    // Once finished, the last frame stays in the picture on further steps.
    expect_step(4, 4, kFinished);
    expect_step(4, 4, kFinished);

    // A finished section has nothing to wait for, and a plain request drops a queued one.
    player.play("a", AnimFilePlayFlagFinishCurrent);
    expect_step(0, 0, kSwitch);
    player.play("a", AnimFilePlayFlagFinishCurrent);
    player.play("b");
    // The switch comes straight after frame 0 of a, without its frames 1 and 2.
    expect_step(3, 3, kSwitch);
    expect_step(4, 3, kLast);
    expect_step(4, 4, kFinished);
}

FIRMWARE_TEST(AnimFile, UnsoundSectionsAreRefused) {
    // Errors are in bytes, with frames of 8. So 8 points exactly at the next frame, 6 into the
    // pixel data of the right one, and -60 goes from 88 to 28, inside the header.
    const Section cases[] = {
        {"backwards", 2, 1},        {"too long", 1, 3},          {"in the header", 1, 2, -60},
        {"past the end", 1, 2, 99}, {"within a frame", 1, 2, 6}, {"not first", 0, 2, 8},
    };
    for (const Section& section : cases) {
        EXPECT_FALSE(Player{numbered(3, {section}).file()}.play(section.name.c_str()))
            << section.name;
    }
    // The shifted offset falls on the start of frame 4, so it does not help that a proper frame
    // begins there.
    EXPECT_FALSE(
        Player{numbered(9, {{"at the next frame", 3, 8, 8}}).file()}.play("at the next frame"));

    // Far into a long film a true offset is still accepted, and one that is 6 bytes off still
    // noticed.
    Film long_film{1,
                   1,
                   kBgr888,
                   std::vector(600, Frame{kWhite | kRaw, {1, 0x77, 0x77}}),
                   {{"sound", 550, 599}, {"stray", 550, 599, 6}}};
    Player player{long_film.file()};
    EXPECT_TRUE(player.play("sound"));
    EXPECT_FALSE(player.play("stray"));
}

FIRMWARE_TEST(AnimFile, DamagedFilesAreRefused) {
    // 84 bytes: a header of 34, sections of 34 and frames of 16. The default section starts at 34
    // with its name at 46; the name of a is at 66 and its NUL at 67.
    const Bytes good = numbered(2, {{"a", 1, 1}}).file();
    ASSERT_TRUE(Player{good}.anim);
    // A name, an offset and the bytes written there. The lengths at 18 and 22 are 34 and 16, which
    // add up to 50. The patch of 0 and 50 keeps that sum, while 0xFFFFFFFF and 51 reach it only by
    // wrapping at 32 bits.
    const std::tuple<const char*, size_t, Bytes> cases[] = {
        {"signature", 7, {'2'}},
        {"flags", 8, {1}},
        {"no width", 9, {0}},
        {"no height", 10, {0}},
        {"colour format", 11, {3}},
        {"no frame rate", 16, {0}},
        {"no sections chunk", 18, {0, 0, 0, 0, 50, 0, 0, 0}},
        {"lengths that wrap", 18, {0xFF, 0xFF, 0xFF, 0xFF, 51, 0, 0, 0}},
        {"a byte too many", 22, {15}},
        {"a section too many", 26, {1}},
        {"no frames", 30, {0}},
        {"default ends early", 38, {0}},
        {"Default", 46, {'D'}},
        {"name without an end", 67, {'x'}},
    };
    for (const auto& [name, offset, patch] : cases) {
        Bytes file = good;
        std::copy(patch.begin(), patch.end(), file.begin() + offset);
        EXPECT_FALSE(Player{file}.anim) << name;
    }

    // The claimed size grows by as much as the section length, so the two still agree and the
    // refusal has to come from something else.
    auto huge = std::make_unique<MemorySource>(good);
    huge->bytes[21] = 1; // 16 MiB more of sections, and a file of that size
    huge->missing = 1 << 24;
    EXPECT_FALSE(anim_file_alloc(std::move(huge), AnimFileOptionNone));
}

FIRMWARE_TEST(AnimFile, DamagedFramesAnswerError) {
    // The header allows 32 bits of mask and 32 bytes of pixels, which 40 and 39 exceed. Thirty
    // bytes fit, but their 10 pixels take 40 bytes as BGRA. 0xFD is a run of 62 in a picture of
    // one pixel.
    const std::pair<const char*, Frame> cases[] = {
        {"mask encoding", {0x50, {1, 2, 3}}},
        {"pixel encoding", {0x13, {1, 2, 3}}},
        {"a needless mask", {kWhite, {1, 2, 3}, 8, {0xFF}}},
        {"a mask too long", {kBitmap, {1, 2, 3}, 40, {0x80, 0, 0, 0, 0}}},
        {"too few pixels", {kWhite, {}}},
        {"too many pixels", {kWhite, {1, 2, 3, 4, 5, 6}}},
        {"part of a pixel", {kWhite, {1, 2, 3, 4}}},
        {"more than the buffer", {kWhite, Bytes(39)}},
        {"more when unpacked", {kWhite, Bytes(30)}},
        {"a repeat too long", {kWhite | kRle, {127, 1, 2, 3}}},
        {"a QOI run too long", {kWhite | kQoi, {0xFD}}},
        {"a QOI colour cut short", {kWhite | kQoi, {0xFE, 1, 2}}},
    };
    for (const auto& [name, frame] : cases) {
        const Film film{1, 1, kBgr888, {frame}};
        // Compared whole: an error comes without `kLast`, though this frame is the last.
        EXPECT_EQ(Player{film.file()}.step().flags, kError) << name;
    }
}

// The sanitizer build is what gives this test its teeth.
FIRMWARE_TEST(AnimFile, RandomDamageIsSurvived) {
    const Film film{4,
                    4,
                    kBgr888,
                    {{kWhite | kQoi, {0xFE, 1, 2, 3, 0xCE}},
                     {kRleWhite | kRle, {12, 1, 0, 0}, 17, {0x4F, 0x85, 0x00}},
                     {kBitmap | kRaw, {1, 2, 3}, 16, {0x80, 0x00}}},
                    {{"a", 1, 2}}};
    const Bytes good = film.file();
    // A fixed seed, so a failing round can be repeated.
    std::minstd_rand random{1};
    for (int round = 0; round < 2000; ++round) {
        Bytes file = good;
        // The signature and the flags, the first nine bytes, are spared, since damage there gets
        // the file refused before a frame is read.
        for (int i = 0; i < 3; ++i) file[9 + random() % (file.size() - 9)] = uint8_t(random());
        Player player{file, static_cast<AnimFileOption>(round % 2)};
        for (int i = 0; player.anim && i < 8; ++i) {
            // Changing section halfway lets the lookup and the switch meet the damage too. The
            // answer is ignored, as the section itself may be spoilt.
            if (i == 4) player.play("a", AnimFilePlayFlagLoop);
            player.step();
        }
    }
}

} // namespace
