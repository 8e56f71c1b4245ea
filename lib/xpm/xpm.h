/// Reads XPM2 text images, which clients of the web API send, in three stages: header, colour
/// table, pixels. The caller can thus refuse an image before its pixels are allocated. A format
/// error is logged and answered with false or nothing; calling a stage out of order is fatal.
/// A reader belongs to one thread.
#pragma once

#include "lib/vesk/base.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct XpmHeaderData {
    unsigned width = 0;           ///< 1 to 1024
    unsigned height = 0;          ///< 1 to 1024
    unsigned colors_count = 0;    ///< 1 to 256
    unsigned chars_per_pixel = 0; ///< 1 to 10
};

enum XpmPixelFormat : uint8_t {
    XpmPixelFormatBGRA8888,
    XpmPixelFormatLA88, ///< luminance, then alpha
    XpmPixelFormatsCount,
};

struct Xpm;

void xpm_free(Xpm* xpm);
using XpmPtr = vesk::Owned<Xpm, xpm_free>;

/// The terminated text is borrowed for the reader's life.
XpmPtr xpm_alloc(const char* data);

bool xpm_decode_header(Xpm* xpm);
XpmHeaderData xpm_get_header_data(const Xpm* xpm);
bool xpm_decode_colors(Xpm* xpm);
/// May be called again, for the other format.
std::optional<std::vector<uint8_t>> xpm_decode_pixels(Xpm* xpm, XpmPixelFormat format);
