/// For the engine's tests: a display without a theme, a clock to turn by hand, files in memory and
/// a font whose letters can be counted off a picture.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "lib/bytes/bytes.h"
#include "lib/gfx/gfx.h"
#include "lib/gfx/port.h"

namespace gfx {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::string>;

// GoogleTest finds PrintTo by the argument's namespace and uses it in failure messages.
inline void PrintTo(const Area& area, std::ostream* out) {
    *out << area.width() << 'x' << area.height() << " at " << area.x1 << ',' << area.y1;
}

// std::hex sticks to the stream, hence the return to std::dec.
inline void PrintTo(Rgb color, std::ostream* out) {
    *out << std::hex << (color.r << 16 | color.g << 8 | color.b) << std::dec;
}

/// Lines are 2 high. A space is 1 wide and a dot is one pixel on the second row; every other
/// letter is two pixels on the first row and a gap, 3 wide.
inline const Font& block_font() {
    // Static, so that the bytes last as long as the font made from them. Later calls write the
    // same bytes again, but parse nothing.
    static Bytes file(1024);
    ByteWriter out{file};
    out.u32(44).text("head", 4).u32(1).u16(3).u16(2).u16(2).fill(16);
    out.u8(0).u8(0).u8(0).u8(1).u8(2).u8(2).u8(8).fill(3);
    out.u32(28).text("cmap", 4).u32(1).u32(0).u32(' ').u16(224).u16(1).u16(224).u16(2);
    out.u32(12 + 2 * 225).text("loca", 4).u32(225).u16(0);
    // Offsets count from the start of the "glyf" block, whose length and tag take 8 bytes: the
    // space starts at 8, the dot at 10, and the one shape shared by all other letters at 13.
    for (int code = ' '; code < 256; ++code) out.u16(code == ' ' ? 8 : code == '.' ? 10 : 13);
    out.u32(16).text("glyf", 4).bytes(Bytes{1, 0x00, 1, 0x05, 0x80, 3, 0x19, 0xC0});
    static const std::unique_ptr<Font> font = Font::parse(out.written());
    return *font;
}

// The fixture builds a fresh theme, frame, display and screen for each test. Clock and files are
// static, because the port and the driver take plain functions that cannot capture the fixture;
// the theme's constructor resets both.
class Bench : public testing::Test {
protected:
    // The initial text colour is black, which `picture` would show as '.'.
    Bench() { screen->set(prop::text_color, white); }

    // Runs a cycle for every millisecond, so timers fire at their exact time. Comparing with !=
    // survives the wrap: from UINT32_MAX - 100, 200 ms end at 99.
    static void advance(uint32_t ms) {
        for (const uint32_t end = clock + ms; clock != end;) {
            ++clock;
            run();
        }
    }

    Object* box(Object* parent, Length width, Length height) {
        return &create<Object>(parent)->set_size(width, height);
    }

    // Sizes and positions are only settled by a layout, so that comes first.
    Area area_of(Object* object) {
        display.update_layout();
        return object->area();
    }

    // Draws what is pending before reading, so a test can change objects and look straight away.
    // The point has to lie within the 100 by 80 frame.
    Rgb pixel(Coord x, Coord y) {
        display.refresh();
        const uint8_t* bytes = frame.bitmap().pixel(x, y);
        return {bytes[0], bytes[1], bytes[2]};
    }

    /// The top left corner: '#' for white, 'r' for red, '.' for black and '?' for the rest.
    Rows picture(Coord width, Coord height) {
        Rows rows(static_cast<size_t>(height));
        for (Coord y = 0; y < height; ++y) {
            for (Coord x = 0; x < width; ++x) {
                const Rgb color = pixel(x, y);
                rows[y] += color == white           ? '#'
                           : color == black         ? '.'
                           : color == rgb(0xFF0000) ? 'r'
                                                    : '?';
            }
        }
        return rows;
    }

    // Refers to the bytes in `files`, so an entry must not be erased while it is open.
    struct OpenFile {
        const Bytes& bytes;
        size_t position;
    };

    // Its constructor also starts the engine, as the theme is the first member of the fixture to
    // be built. Objects keep the initial values of their properties, since `apply` adds nothing.
    struct NoTheme : Theme {
        NoTheme() {
            clock = UINT32_MAX - 100; // Every test of time crosses the wrap.
            files.clear();
            init({.tick_ms = [] { return clock; },
                  .fail = std::abort,
                  .largest_free_block = []() -> size_t { return 1'000'000; },
                  .render = [](const std::function<void()>& job) { job(); },
                  .default_font = &block_font()});
            register_file_driver(driver);
        }
        void apply(Object&, const Class&) const override {}
    };

    static inline uint32_t clock;
    static inline std::map<std::string, Bytes> files;
    static inline const FileDriver driver{
        .open = [](void*, const char* path, FileMode) -> void* {
            // `contains` goes first because operator[] would create the missing file. The handle
            // belongs to the caller until `close` deletes it.
            return files.contains(path) ? new OpenFile{files[path], 0} : nullptr;
        },
        .close =
            [](void*, void* file) {
                delete static_cast<OpenFile*>(file);
                return FileResult::Ok;
            },
        .read =
            [](void*, void* file, std::span<uint8_t> data, size_t& done) {
                std::copy_n(static_cast<OpenFile*>(file)->bytes.begin(), done = data.size(),
                            data.begin());
                return FileResult::Ok;
            },
        .seek =
            [](void*, void* handle, uint32_t, Whence whence) {
                auto* file = static_cast<OpenFile*>(handle);
                file->position = whence == Whence::End ? file->bytes.size() : 0;
                return FileResult::Ok;
            },
        .tell =
            [](void*, void* file, uint32_t& position) {
                // After a seek to the end, this is the file's size.
                position = static_cast<OpenFile*>(file)->position;
                return FileResult::Ok;
            },
    };

    // The order of these four matters: the engine has to be initialised before the display exists,
    // the display draws into the frame and uses the theme, and the screen is created on the
    // display.
    NoTheme theme;
    DrawBuffer frame{PixelFormat::Rgb888, 100, 80};
    Display display{{frame.surface(), &theme}};
    Object* screen = create<Object>(display, Root::Screen);
};

} // namespace gfx
