/// One thing that a client has the canvas service show. A plain value that owns all it names.
#pragma once

#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/image.h"
#include "lib/anim_file/anim_file.h"

#include <variant>

/// The file is read afresh at every draw. One that cannot be decoded shows the load-error icon.
struct CanvasImage {
    std::string file_path;
    uint8_t opacity = 255;
};

/// Drawn again with the same path, it keeps its file and only changes the section.
struct CanvasAnimPlayer {
    std::string file_path;
    std::string section = kAnimFileDefaultSection;
    AnimFilePlayFlag flags = AnimFilePlayFlagNone;
    uint8_t opacity = 255;
};

struct CanvasText {
    std::string text_str;
    std::string font_path;
    Color color{255, 255, 255, 255};
    uint32_t width = 0;               ///< 0: as wide as the text
    uint32_t scroll_rate_cpm = 0;     ///< pixels a minute; 0: a text too wide is clipped
    uint32_t scroll_start_delay = 0;  ///< ms
    uint32_t scroll_repeat_delay = 0; ///< ms
};

struct CanvasCountdown {
    int64_t timestamp = 0; ///< Unix seconds
    Color color{255, 255, 255, 255};
    CountdownDirection direction = CountdownDirectionTimeLeft;
    CountdownShowHour hours = CountdownShowHourAlways;
};

enum RectangleFill : uint8_t {
    RectangleFillNone,
    RectangleFillSolid,
    RectangleFillGradientH,
    RectangleFillGradientV,
};

struct CanvasRectangle {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t radius = 0;       ///< anything above 127 counts as 127
    uint32_t border_width = 0; ///< likewise
    RectangleFill fill = RectangleFillNone;
    std::array<Color, 2> fill_color{}; ///< a gradient's start and end; a solid fill uses the first
    Color border_color{};
};

/// The client checks that `data` is exactly `width` x `height` pixels, and not empty.
struct CanvasRawImage {
    std::vector<uint8_t> data;
    uint32_t width = 0;
    uint32_t height = 0;
    ImageColorFormat format = ImageColorFormatBGRA8888;
    uint8_t opacity = 255;
};

/// In the order of the alternatives of `CanvasElement::content`.
enum CanvasElementType : uint8_t {
    CanvasElementTypeImage,
    CanvasElementTypeAnimPlayer,
    CanvasElementTypeText,
    CanvasElementTypeCountdown,
    CanvasElementTypeRectangle,
    CanvasElementTypeRawImage,
};

struct CanvasElement {
    std::string id;
    uint32_t timeout = 0;      ///< seconds from this draw; 0: none
    int64_t display_until = 0; ///< Unix seconds; 0 or less: none. Never together with a timeout.
    int16_t x = 0;
    int16_t y = 0;
    GuiDisplayId display = GuiDisplayIdFront;
    Align align = AlignDefault; ///< the point of the element that lands on (x, y)
    int32_t z_index = 0;        ///< the higher lies on top; among equals, the newer
    std::variant<CanvasImage, CanvasAnimPlayer, CanvasText, CanvasCountdown, CanvasRectangle,
                 CanvasRawImage>
        content{};

    CanvasElementType type() const { return static_cast<CanvasElementType>(content.index()); }
};
