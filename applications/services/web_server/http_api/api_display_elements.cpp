#include "applications/services/web_server/http_api/api_display_elements.h"

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/web_server/http_api/api_assets.h"
#include "applications/services/web_server/http_files.h"
#include "lib/gfx/image.h"
#include "lib/xpm/xpm.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Names = std::span<const std::string_view>;

constexpr int32_t kZIndexStep = 10;
constexpr unsigned kMaxXpmColors = 32;
constexpr unsigned kMaxXpmCharsPerPixel = 4;
constexpr Color kWhite{255, 255, 255, 255};

// Each is in the order of its enumeration; the alignments begin after `AlignDefault`.
constexpr std::string_view alignments[] = {"top_left",    "top_mid",    "top_right",
                                           "bottom_left", "bottom_mid", "bottom_right",
                                           "mid_left",    "mid_right",  "center"};
constexpr std::string_view display_names[] = {"front", "back"};
constexpr std::string_view fill_types[] = {"none", "solid", "gradient_h", "gradient_v"};
constexpr std::string_view direction_lut[] = {"time_left", "time_since"};
constexpr std::string_view hours_lut[] = {"always", "when_non_zero"};

struct Font {
    std::string_view name;
    const char* path;
};

constexpr Font kFonts[] = {
    {"tiny", SHARED_FONT("kelmo_tiny")},
    {"small", SHARED_FONT("kelmo_regular_5")},
    {"normal", SHARED_FONT("kelmo_regular_7")},
    {"condensed", SHARED_FONT("kelmo_condensed_7")},
    {"bold", SHARED_FONT("kelmo_bold_7")},
    {"large", SHARED_FONT("kelmo_regular_9")},
    {"extra_large", SHARED_FONT("kelmo_bold_10")},
    {"global", SHARED_FONT("lana_pixel_regular_11")},
    {"superscript", SHARED_FONT("kelmo_superscript_7")},
};

/// The members of one element. It keeps the first fault and then goes on with harmless values, so
/// a parser reads straight through. A member of the wrong JSON type counts as absent, and numbers
/// saturate.
class Fields {
public:
    Fields(JsonView json, std::string_view app_name) : app_name{app_name}, json_{json} {}

    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }

    void fail(std::string message) {
        if (ok()) error_ = std::move(message);
    }

    void fail_value(std::string_view key, std::string_view rule = "") {
        const std::string message = "." + std::string{key} + " value is invalid";
        fail(rule.empty() ? message : message + "; must " + std::string{rule});
    }

    void fail_choice(const char* keys) {
        fail(vesk::format(".{%s}: exactly one of these must be present", keys));
    }

    JsonView operator[](const char* key) const { return json_.exact(key); }

    /// Terminated.
    std::string_view required_text(const char* key) {
        const auto text = (*this)[key].as_string();
        if (!text) fail(vesk::format(".%s is required", key));
        return text.value_or("");
    }

    int32_t at_least(const char* key, int minimum, int32_t fallback) {
        const auto number = (*this)[key].as_number();
        if (number && *number < minimum) fail_value(key, vesk::format("be >= %d", minimum));
        return (*this)[key].as_int().value_or(fallback);
    }

    uint32_t required_size(const char* key) {
        const int size = (*this)[key].as_int().value_or(0);
        if (size < 1) fail_value(key, "be >= 1");
        return size;
    }

    int16_t coordinate(const char* key) const {
        const int value = (*this)[key].as_int().value_or(0);
        return static_cast<int16_t>(std::clamp<int>(value, INT16_MIN, INT16_MAX));
    }

    uint8_t opacity() {
        const int percent = (*this)["opacity"].as_int().value_or(100);
        if (percent < 0 || percent > 100) fail_value("opacity", "be in range [0; 100]");
        return ok() ? static_cast<uint8_t>(percent * 255 / 100) : 0;
    }

    Color color(const char* key) { return color(key, (*this)[key], kWhite); }

    Color color(const char* key, JsonView value, Color fallback) {
        const auto text = value.as_string();
        if (text && !color_parse_hexa_string(*text, &fallback)) {
            fail_value(key, "be in #RRGGBBAA format");
        }
        return fallback;
    }

    /// The position of the member's text in `names`.
    template <class Enum>
    std::optional<Enum> one_of(const char* key, Names names) {
        const auto text = (*this)[key].as_string();
        const auto value = text ? http_find_name<Enum>(names, *text) : std::nullopt;
        if (text && !value) {
            std::string list;
            for (const auto name : names) list += (list.empty() ? "" : ", ") + Json{name}.print();
            fail_value(key, "be one of: " + list);
        }
        return value;
    }

    const std::string_view app_name;

private:
    JsonView json_;
    std::string error_;
};

/// Sent as text, since a JSON number may not hold 64 bits. What is no number counts as 0.
int64_t to_timestamp(std::string_view terminated) {
    return std::strtoll(terminated.data(), nullptr, 10);
}

bool fits(const GuiDisplayParameters& display, size_t width, size_t height) {
    return width <= display.width && height <= display.height;
}

std::string api_display_draw_parse_image_path(Fields& fields, const char* stock_folder) {
    const auto path = fields["path"].as_string();
    const auto stock_path = fields["stock_path"].as_string();
    std::optional<std::string> file;
    if (path.has_value() == stock_path.has_value()) {
        fields.fail_choice("path,stock_path");
    } else if (path) {
        file = http_api_app_asset_path(fields.app_name, *path);
        if (!file) fields.fail_value("path", "be clean, without path escape sequences");
    } else {
        file = http_api_stock_asset_path(stock_folder, *stock_path);
        if (!file) fields.fail_value("stock_path");
    }
    // The canvas would wait for the file with the GUI locked.
    if (file && http_file_is_busy(*file, FSAM_READ)) {
        fields.fail(": failed to decode image " + *file);
    }
    return file.value_or("");
}

void api_display_draw_parse_text_element(Fields& fields, CanvasElement& element) {
    auto& text = element.content.emplace<CanvasText>();
    text.text_str = fields.required_text("text");
    const auto font = std::ranges::find(kFonts, fields.required_text("font"), &Font::name);
    if (font == std::end(kFonts)) return fields.fail_value("font");
    text.font_path = font->path;
    text.color = fields.color("color");
    text.width = fields.at_least("width", 1, 0);
    text.scroll_rate_cpm = fields.at_least("scroll_rate", 0, 0);
    text.scroll_start_delay = fields.at_least("scroll_start_delay", 0, 0);
    text.scroll_repeat_delay = fields.at_least("scroll_repeat_delay", 0, 0);
}

void api_display_draw_parse_image_element(Fields& fields, CanvasElement& element) {
    auto& image = element.content.emplace<CanvasImage>();
    image.opacity = fields.opacity();
    image.file_path = api_display_draw_parse_image_path(fields, "/ext/apps_assets/shared/images");
    if (!fields.ok()) return;

    const auto size = gfx::read_image_size(image.file_path.c_str());
    const GuiDisplayParameters& display = *gui_display_get_parameters(element.display);
    if (!size) {
        fields.fail(": failed to decode image " + image.file_path);
    } else if (!fits(display, size->x, size->y)) {
        fields.fail(vesk::format(": image %s exceeds display dimensions %zux%zu.",
                                 image.file_path.c_str(), display.width, display.height));
    }
}

void api_display_draw_parse_anim_player_element(Fields& fields, CanvasElement& element) {
    const auto flag_if = [&](const char* key, AnimFilePlayFlag flag) {
        return fields[key].as_bool().value_or(false) ? flag : AnimFilePlayFlagNone;
    };
    auto& player = element.content.emplace<CanvasAnimPlayer>();
    player.file_path =
        api_display_draw_parse_image_path(fields, "/ext/apps_assets/shared/animations");
    player.section = fields["section"].as_string().value_or(kAnimFileDefaultSection);
    player.flags = flag_if("loop", AnimFilePlayFlagLoop) |
                   flag_if("await_previous_end", AnimFilePlayFlagFinishCurrent);
    player.opacity = fields.opacity();
}

void api_display_draw_parse_rect_fill(Fields& fields, CanvasRectangle& rectangle) {
    rectangle.fill = fields.one_of<RectangleFill>("fill", fill_types).value_or(RectangleFillNone);
    const JsonView colors = fields["fill_colors"].is_array() ? fields["fill_colors"] : JsonView{};
    rectangle.fill_color = {fields.color("fill_colors[0]", colors.at(0), kWhite),
                            fields.color("fill_colors[1]", colors.at(1), Color{})};

    const bool has_first = colors.at(0).is_string();
    const bool has_second = colors.at(1).is_string();
    if (rectangle.fill >= RectangleFillGradientH && has_first != has_second) {
        fields.fail_value("fill_colors", R"(have exactly 2 elements with "gradient_X" fill value)");
    } else if (rectangle.fill == RectangleFillSolid && has_second) {
        fields.fail_value("fill_colors", R"(have only one element with "solid" fill value)");
    }
}

void api_display_draw_parse_rect_border(Fields& fields, CanvasRectangle& rectangle) {
    rectangle.border_width = fields.at_least("border_width", 0, 1);
    rectangle.radius = fields.at_least("radius", 0, 0);
    rectangle.border_color = fields.color("border_color");
}

void api_display_draw_parse_rectangle_element(Fields& fields, CanvasElement& element) {
    auto& rectangle = element.content.emplace<CanvasRectangle>();
    rectangle.width = fields.required_size("width");
    rectangle.height = fields.required_size("height");
    api_display_draw_parse_rect_fill(fields, rectangle);
    api_display_draw_parse_rect_border(fields, rectangle);
}

void api_display_draw_parse_countdown_element(Fields& fields, CanvasElement& element) {
    auto& countdown = element.content.emplace<CanvasCountdown>();
    countdown.color = fields.color("color");
    countdown.timestamp = to_timestamp(fields.required_text("timestamp"));
    fields.required_text("direction");
    fields.required_text("show_hours");
    const auto direction = fields.one_of<CountdownDirection>("direction", direction_lut);
    const auto hours = fields.one_of<CountdownShowHour>("show_hours", hours_lut);
    if (!fields.ok()) return;
    countdown.direction = *direction;
    countdown.hours = *hours;
}

/// Returns the rule that `data` breaks, or "".
std::string decode_xpm(const char* data, GuiDisplayId display_id, CanvasRawImage& image) {
    const XpmPtr xpm = xpm_alloc(data);
    if (!xpm_decode_header(xpm.get())) return "have valid XPM header";
    const XpmHeaderData header = xpm_get_header_data(xpm.get());
    if (header.colors_count > kMaxXpmColors || header.chars_per_pixel > kMaxXpmCharsPerPixel) {
        return "have <= 32 colors and <= 4 chars per pixel";
    }
    const GuiDisplayParameters& display = *gui_display_get_parameters(display_id);
    if (!fits(display, header.width, header.height)) {
        return vesk::format("be no larger than the display (%zux%zu)", display.width,
                            display.height);
    }
    if (!xpm_decode_colors(xpm.get())) return "have valid XPM color table";

    const bool is_front = display_id == GuiDisplayIdFront;
    auto pixels =
        xpm_decode_pixels(xpm.get(), is_front ? XpmPixelFormatBGRA8888 : XpmPixelFormatLA88);
    if (!pixels) return "have valid XPM pixel data";
    image.data = std::move(*pixels);
    image.width = header.width;
    image.height = header.height;
    image.format = is_front ? ImageColorFormatBGRA8888 : ImageColorFormatLA88;
    return "";
}

void api_display_draw_parse_xpm_element(Fields& fields, CanvasElement& element) {
    auto& image = element.content.emplace<CanvasRawImage>();
    image.opacity = fields.opacity();
    const std::string_view data = fields.required_text("data");
    if (!fields.ok()) return;
    const std::string broken_rule = decode_xpm(data.data(), element.display, image);
    if (!broken_rule.empty()) fields.fail_value("data", broken_rule);
}

constexpr std::string_view element_types[] = {"text",      "image",     "animation",
                                              "rectangle", "countdown", "xpmbitmap"};
constexpr void (*element_parsers[std::size(element_types)])(Fields&, CanvasElement&) = {
    api_display_draw_parse_text_element,        api_display_draw_parse_image_element,
    api_display_draw_parse_anim_player_element, api_display_draw_parse_rectangle_element,
    api_display_draw_parse_countdown_element,   api_display_draw_parse_xpm_element,
};

} // namespace

std::string DrawElementParser::parse(JsonView json, CanvasElement& element) {
    Fields fields{json, app_name_};
    element.id = fields.required_text("id");
    element.timeout = fields["timeout"].as_uint32().value_or(0);
    if (fields["z_index"]) {
        if (!fields["z_index"].is_number()) fields.fail_value("z_index", "be >= 0");
        element.z_index = fields.at_least("z_index", 0, 0);
    } else {
        element.z_index = std::exchange(next_z_index_, next_z_index_ + kZIndexStep);
    }
    element.display_until = to_timestamp(fields["display_until"].as_string().value_or(""));
    if (element.timeout > 0 && element.display_until > 0) {
        fields.fail_choice("timeout,display_until");
    }

    element.x = fields.coordinate("x");
    element.y = fields.coordinate("y");
    if (const auto index = fields.one_of<size_t>("align", alignments)) {
        element.align = static_cast<Align>(AlignTopLeft + *index);
    }
    element.display =
        fields.one_of<GuiDisplayId>("display", display_names).value_or(GuiDisplayIdFront);

    fields.required_text("type");
    const auto type = fields.one_of<size_t>("type", element_types);
    if (fields.ok()) element_parsers[*type](fields, element);
    return fields.error();
}
