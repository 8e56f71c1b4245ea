/// Files that an owner can put on the card.
#include "lib/anim_file/anim_file.h"
#include "lib/gfx/font.h"
#include "lib/gfx/image_file.h"
#include "lib/setting_provider/settings_file.h"
#include "lib/toolbox/tar_archive.h"
#include "lib/xpm/xpm.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gui.h"

namespace {

std::string shared_asset(const char* name) {
    return fuzz::card_file(std::string{"/ext/apps_assets/shared/"} + name);
}

// Serves an animation straight from the fuzz input. It holds a view and no copy, so the input must
// outlive the animation that owns this source.
struct AnimBytes : AnimFileSource {
    explicit AnimBytes(ByteView bytes) : bytes{bytes} {}

    uint64_t size() override { return bytes.size(); }

    // One `ok` answers for both the seek and the read, so a failure of either reaches the
    // animation code as a failed read.
    bool read(uint32_t offset, std::span<uint8_t> out) override {
        ByteReader reader{bytes};
        reader.seek(offset);
        reader.read(out);
        return reader.ok();
    }

    ByteView bytes;
};

// Takes the input through a player's calls in their order: open, give a buffer, choose a section,
// draw. An input that does not open ends here.
void play(ByteView input, AnimFileOption option) {
    const AnimFilePtr anim = anim_file_alloc(std::make_unique<AnimBytes>(input), option);
    if (!anim) return;
    const AnimFileInfo info = anim_file_info(anim.get());
    // Four bytes a pixel at the size that the file itself claims, so 31 by 16 needs 1984 bytes.
    // There is no slack for a frame that draws too much.
    std::vector<uint8_t> picture(info.width * info.height * 4);
    anim_file_set_out_buf(anim.get(), info.width, info.height, picture.data());
    // Fractions of a pixel, one of them negative, so that drawing has to deal with both blending
    // and the edges. Only the run with an intermediate buffer is shifted.
    if (option != AnimFileOptionNone) anim_file_set_offset(anim.get(), 1.5f, -0.5f);

    // Most files lack some of these sections, and a missing one is skipped. Looping lets eight
    // frames go past the end of a short section.
    for (const char* section : {kAnimFileDefaultSection, "enter", "item-1"}) {
        if (!anim_file_set_section(anim.get(), AnimFilePlayFlagLoop, section)) continue;
        for (int frame = 0; frame < 8; ++frame) anim_file_frame(anim.get());
    }
}

size_t entries_in(Storage* storage, const char* path) {
    ScopedDir folder{storage, path};
    size_t count = 0;
    while (folder.next()) ++count;
    return count;
}

enum Shape : uint8_t { ShapeDot, ShapeBar };
// In the order of `Shape`, because the settings pair each value with its name by position.
constexpr const char* kShapeNames[] = {"dot", "bar"};

struct Span {
    int from = 0;
    int to = 0;

    bool operator==(const Span&) const = default;
};

// `shape` decides which other field counts: `radius` for a dot, `bar` for a bar.
struct Look {
    Shape shape = ShapeDot;
    int radius = 0;
    Span bar;

    bool operator==(const Look&) const = default;
};

// Has a field for each kind of setting that `lamp_file` declares, so that one file exercises them
// all.
struct Lamp {
    bool on = false;
    int level = 0;
    float gain = 0;
    char name[8] = {};
    std::string key;
    Span hours;
    Look look;

    bool operator==(const Lamp& other) const {
        // `name` is left out of the tie and compared as text, since `==` on arrays would compare
        // their addresses. Bytes after its terminator do not count.
        return std::tie(on, level, gain, key, hours, look) == std::tie(other.on, other.level,
                                                                       other.gain, other.key,
                                                                       other.hours, other.look) &&
               std::string_view{name} == other.name;
    }
};

SettingsFile<Lamp> lamp_file() {
    using namespace setting;
    // Used twice. As "hours" it is an object of its own and must have `from` below `to`, which the
    // defaults 8 and 17 satisfy. In "look" it has no name, so `from` and `to` stand right beside
    // "shape", as in the first seed below.
    const auto span = {integer("from", &Span::from, 8), integer("to", &Span::to, 17)};
    return {
        "/ext/fuzz/lamp.json",
        2,
        {
            boolean("on", &Lamp::on, true),
            integer("level", &Lamp::level, 5, range(0, 9)),
            number("gain", &Lamp::gain, 0.5f, range(0.0f, 1.0f)),
            string("name", &Lamp::name, "a"),
            secret(string("key", &Lamp::key, "", 16)),
            group("hours", &Lamp::hours, span,
                  [](const Span& hours) { return hours.from < hours.to; }),
            tagged("look", &Lamp::look, enumeration("shape", &Look::shape, ShapeDot, kShapeNames),
                   {integer("radius", &Look::radius, 2), group(nullptr, &Look::bar, span)}),
        }};
}

} // namespace

FIRMWARE_TEST(Fuzz, archives) {
    Storage* const storage = test::start_storage();
    storage_simply_mkpath(storage, "/ext/fuzz/out");
    // Counted once "/ext/fuzz" exists, so that from then on a different number can only come from
    // unpacking.
    const size_t top_level = entries_in(storage, "/ext");
    // With `-b 1` the archive is padded to a multiple of 512 bytes instead of tar's usual 10240,
    // which keeps the seed small.
    const std::string tar = "tar -b 1 -c .ci/run cmake/firmware.map";

    fuzz::exercise({fuzz::output_of(tar), fuzz::output_of(tar + " | gzip"),
                    std::string{"HSDS\x01\x0D\x06\x97\x58\xED", 10}},
                   fuzz::without_leaks([&](ByteView input) {
                       storage_write_file(storage, "/ext/fuzz/in", text_view(input));
                       const TarArchivePtr archive{tar_archive_alloc(storage)};
                       if (tar_archive_open(archive.get(), "/ext/fuzz/in", TarOpenModeReadAuto)) {
                           tar_archive_unpack_to(archive.get(), "/ext/fuzz/out");
                       }
                       // Clears the output after each run, so that the counts below see only what
                       // landed elsewhere.
                       vesk_check(storage_simply_remove_recursive(storage, "/ext/fuzz/out"));
                       // Only `in` may be left in "/ext/fuzz". An entry named "../x" would make a
                       // second one there, and "../../x" would add one to "/ext".
                       vesk_check(entries_in(storage, "/ext/fuzz") == 1 &&
                                      entries_in(storage, "/ext") == top_level,
                                  "Written outside the destination");
                   }));
}

FIRMWARE_TEST(Fuzz, animations) {
    fuzz::exercise(
        {shared_asset("animations/spinner_front_8x8.anim"),
         shared_asset("animations/start_menu_31x16.anim"),
         fuzz::card_file("/ext/apps_assets/settings/animations/settings_front_13x13.anim")},
        fuzz::without_leaks([](ByteView input) {
            play(input, AnimFileOptionNone);
            play(input, AnimFileOptionIntermediateInternalBuffer);
        }));
}

FIRMWARE_TEST(Fuzz, images) {
    test::start_gui();
    std::vector seeds{shared_asset("images/error_front_8x8.image")};
    // Pillow's modes for colour with alpha, palette, one bit and wide integers, so the PNG seeds
    // differ in colour type and depth. At a width of 9 a one-bit row ends inside its second byte.
    for (const std::string mode : {"RGBA", "P", "1", "I"}) {
        seeds.push_back(fuzz::output_of(
            "/usr/bin/python3 -c 'import sys; from PIL import Image; Image.radial_gradient(\"L\")"
            ".resize((9, 7)).convert(\"" +
            mode + "\").save(sys.stdout.buffer, \"PNG\")'"));
    }
    fuzz::exercise(seeds, fuzz::without_leaks([](ByteView input) {
                       // The size is decoded from the header alone, as if the rest had not been
                       // read yet. The minimum is needed because `first` must not ask for more
                       // bytes than a short input has.
                       gfx::decode_image_size(
                           input.first(std::min(input.size(), gfx::kImageHeaderSize)));
                       gfx::decode_image(input);
                   }));
}

FIRMWARE_TEST(Fuzz, fonts) {
    test::start_gui();
    fuzz::exercise({shared_asset("fonts/kelmo_tiny.font"),
                    fuzz::source_file("lib/gfx/testdata/2bit_kerned.font"),
                    fuzz::source_file("lib/gfx/testdata/4bit_packed_kerned.font")},
                   fuzz::without_leaks([](ByteView input) {
                       const std::unique_ptr<gfx::Font> font = gfx::Font::parse(input);
                       if (!font) return;
                       std::vector<uint8_t> coverage;
                       // Mixes plain letters with some outside ASCII and one beyond 16 bits. The
                       // loop also visits the literal's terminator, so character 0 is looked up
                       // too.
                       for (const char32_t letter : U" AVTgo0~é‹∞\U0001F600") {
                           font->glyph_width(letter, 'V');
                           // A font need not have every letter, so only glyphs that are found get
                           // rendered. `coverage` is reused from one to the next.
                           if (const auto glyph = font->glyph(letter)) {
                               font->render(*glyph, coverage);
                           }
                       }
                   }));
}

FIRMWARE_TEST(Fuzz, xpm) {
    fuzz::exercise({"! XPM2\n2 2 3 1\na c #ff0000\nb c None\nc g4 white m black\nab\nca\n"},
                   fuzz::without_leaks([](ByteView input) {
                       // `xpm_alloc` gets only a pointer, so the text needs the terminator that
                       // this copy adds. It is declared before `xpm` and therefore outlives it.
                       const std::string text{text_view(input)};
                       const XpmPtr xpm = xpm_alloc(text.c_str());
                       if (!xpm_decode_header(xpm.get())) return;
                       // As its callers do, before the pixels are allocated.
                       const XpmHeaderData header = xpm_get_header_data(xpm.get());
                       // A few bytes of header can claim any size. 160 by 80 still passes, which
                       // is 12,800 pixels or 51,200 bytes in the larger format below. The colours
                       // must be decoded before the pixels that refer to them.
                       if (header.width > 160 || header.height > 80 ||
                           !xpm_decode_colors(xpm.get()))
                           return;
                       xpm_decode_pixels(xpm.get(), XpmPixelFormatBGRA8888);
                       xpm_decode_pixels(xpm.get(), XpmPixelFormatLA88);
                   }));
}

/// Whatever the file held, a load leaves one that the next load takes as it is.
FIRMWARE_TEST(Fuzz, settings_files) {
    Storage* const storage = test::start_storage();
    storage_simply_mkpath(storage, "/ext/fuzz");
    const auto file = [&] { return storage_read_file(storage, "/ext/fuzz/lamp.json", 1 << 20); };
    // The first seed has the current version and every field. The second has an older version,
    // leaves most fields out and adds an unknown "x" with nested values.
    fuzz::exercise(
        {R"({"version":2,"values":{"on":false,"level":9,"gain":1,"name":"abc","key":"k",)"
         R"("hours":{"from":1,"to":2},"look":{"shape":"bar","from":3,"to":4}}})",
         R"({"version":1,"values":{"look":{"shape":"dot","radius":7},"x":[1,{"y":null}]}})"},
        fuzz::without_leaks([&](ByteView input) {
            storage_write_file(storage, "/ext/fuzz/lamp.json", text_view(input));
            Lamp first, second;
            // The result is ignored, because a mutated file may well be wrong. What counts is the
            // state that this load leaves behind.
            lamp_file().load(&first);
            const std::optional<std::string> repaired = file();
            // The second load must succeed and give the same values, including the defaults that
            // stood in for bad ones.
            vesk_check(lamp_file().load(&second) && second == first, "A repair that did not last");
            // Compares the bytes, so a load that rewrites a good file with other spacing or order
            // fails too.
            vesk_check(file() == repaired, "A good file was written again");
        }));
}
