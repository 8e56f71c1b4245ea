#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/canvas/canvas.h"
#include "applications/services/status_lights/status_lights.h"
#include "applications/services/web_server/http_api/api_display_elements.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_pending_reply.h"

#include <algorithm>

namespace {

constexpr int kDefaultPriority = 50;
constexpr int kMaxPriority = 100;
constexpr size_t kMaxElements = 100;
constexpr size_t kMaxQueryAppNameLength = 63;

constexpr char kTooManyElements[] = "Elements number limit exceeded";

void reply_canvas_result(HttpConnection& http, CanvasResult result) {
    switch (result) {
    case CanvasResultOk: return http.reply_ok();
    case CanvasResultBadParameters: return http.reply_error(400, "Unspecified request error");
    case CanvasResultLowPriority: return http.reply_error(409, "Not drawn due to low priority");
    case CanvasResultEmptyScreen: return http.reply_error(400, "Nothing to display");
    case CanvasResultTooManyElements: return http.reply_error(400, kTooManyElements);
    case CanvasResultNonexistentElementId:
        return http.reply_error(400, "one of element_ids is non-existent");
    case CanvasResultWrongAppId:
        return http.reply_error(400, "this application_name is currently not displaying anything");
    }
}

struct Drawing {
    std::string app_name;
    int priority = kDefaultPriority;
    std::optional<Color> led_color;
    std::vector<CanvasElement> elements;
};

/// Returns what is wrong with `body`, or "".
std::string parse_drawing(JsonView body, Drawing& drawing) {
    const auto app_name = body.exact("application_name").as_string();
    if (!app_name) return "Missing application_name";
    drawing.app_name = *app_name;

    drawing.priority = body.exact("priority").as_int().value_or(kDefaultPriority);
    if (drawing.priority < 1) return "Priority must be >= 1";
    if (drawing.priority > kMaxPriority) return "Priority must be <= 100";

    const auto led_color = body.exact("led_notification_color").as_string();
    if (led_color && !color_parse_hexa_string(*led_color, &drawing.led_color.emplace())) {
        return "Invalid LED notification color";
    }

    const JsonView elements = body.exact("elements");
    if (!elements.is_array()) return "Missing or invalid elements array";
    DrawElementParser parser{*app_name};
    for (const JsonView json : elements) {
        const size_t index = drawing.elements.size();
        const std::string error = parser.parse(json, drawing.elements.emplace_back());
        if (!error.empty()) return vesk::format("elements[%zu]", index) + error;
        if (drawing.elements.size() > kMaxElements) return kTooManyElements;
    }
    return drawing.elements.empty() ? "Elements array is empty" : "";
}

void canvas_draw_wakeup_callback(HttpConnection& http, CanvasResult result,
                                 std::optional<Color> led_color) {
    if (result == CanvasResultOk && led_color) {
        const vesk::Record<StatusLights> lights{"status_lights"};
        status_lights_run_preset(lights.get(), StatusLightsPresetNotification, *led_color);
    }
    reply_canvas_result(http, result);
}

void api_display_canvas_draw(HttpConnection& http, const HttpRequest& request) {
    Drawing drawing;
    const std::string error = parse_drawing(request.json(), drawing);
    if (!error.empty()) return http.reply_error(400, error);

    auto canvas_draw_done_callback = [complete = http.defer().completer(),
                                      led_color = drawing.led_color](CanvasResult result) {
        complete([=](HttpConnection& client) {
            canvas_draw_wakeup_callback(client, result, led_color);
        });
    };
    canvas_show_elements_async(vesk::Record<CanvasSrv>{RECORD_CANVAS}.get(),
                               drawing.app_name.c_str(), drawing.priority,
                               std::move(drawing.elements), std::move(canvas_draw_done_callback));
}

struct Clearing {
    std::optional<std::string> app_name;
    std::optional<std::vector<std::string>> element_ids;
};

/// Returns what is wrong with `request`, or null.
const char* parse_clearing(const HttpRequest& request, Clearing& clearing) {
    const Json body = request.body().empty() ? Json::object() : request.json();
    if (!body) return "body contains malformed JSON";
    if (!body.is_object()) return "body JSON must be an object";

    if (const JsonView ids = body.exact("element_ids")) {
        static constexpr char kBadIds[] = "element_ids must be an array of strings";
        if (!ids.is_array()) return kBadIds;
        clearing.element_ids.emplace();
        for (const JsonView id : ids) {
            if (!id.is_string()) return kBadIds;
            clearing.element_ids->emplace_back(*id.as_string());
        }
    }

    if (const JsonView name = body.exact("application_name")) {
        if (!name.is_string()) return "application_name must be a string";
        clearing.app_name = *name.as_string();
    }
    if (!request.has_query("application_name")) return nullptr;
    if (clearing.app_name) {
        return "application_name present in both the body and query parameters; exactly one is "
               "required";
    }
    // Without a name the owner is not checked, so one that cannot be read must not count as none.
    clearing.app_name = request.query("application_name", kMaxQueryAppNameLength);
    return clearing.app_name ? nullptr : "Bad Request";
}

void api_display_canvas_clear(HttpConnection& http, const HttpRequest& request) {
    Clearing clearing;
    if (const char* error = parse_clearing(request, clearing)) return http.reply_error(400, error);
    const CanvasResult result =
        canvas_delete_elements(vesk::Record<CanvasSrv>{RECORD_CANVAS}.get(),
                               clearing.app_name ? clearing.app_name->c_str() : nullptr,
                               clearing.element_ids ? &*clearing.element_ids : nullptr);
    reply_canvas_result(http, result == CanvasResultEmptyScreen ? CanvasResultOk : result);
}

void api_display_draw_callback(HttpConnection& http, const HttpRequest& request) {
    if (request.method == HttpMethodPost) return api_display_canvas_draw(http, request);
    api_display_canvas_clear(http, request);
}

void api_display_brightness_callback(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    if (request.method == HttpMethodGet) {
        const auto state =
            vesk::value_of<BrightnessControlState>(brightness_control_get_state(control.get()));
        const bool is_auto = state.mode == BrightnessControlBrightnessModeAuto;
        const std::string value = is_auto ? "auto" : std::to_string(state.brightness_setting);
        return http.reply_object(Json::object().set("value", value));
    }

    const std::string value = request.query("value", 4).value_or("");
    if (value == "auto") {
        brightness_control_set_auto_brightness(control.get());
    } else if (const auto percent = http_parse_decimal(value, 100)) {
        brightness_control_set_manual_brightness(control.get(), static_cast<uint8_t>(*percent));
    } else {
        return http.reply_bad_request();
    }
    http.reply_ok();
}

constexpr HttpHandler kRoutes[] = {
    {"draw", HttpMethodPost | HttpMethodDelete, api_display_draw_callback},
    {"brightness", HttpMethodGet | HttpMethodPost, api_display_brightness_callback},
};

/// The front's pixels as they are; the back's packed two to a byte.
std::vector<uint8_t> copy_frame(GuiDisplayId display) {
    const size_t size = gui_display_get_parameters(display)->buffer_size;
    const vesk::Record<Gui> gui{RECORD_GUI};
    const GuiLock lock{gui.get()};
    const uint8_t* pixels = gui_display_get_frame_buffer(gui.get(), display);
    if (display == GuiDisplayIdFront) return {pixels, pixels + size};
    std::vector<uint8_t> packed(size / 2);
    color_buf_l8_to_l4(packed.data(), pixels, size);
    return packed;
}

} // namespace

constinit const HttpRoutes handlers_display{kRoutes};

void http_api_streaming_single_frame_callback(HttpConnection& http, const HttpRequest& request) {
    const auto display = http_parse_decimal(request.query("display", 1).value_or(""), 1);
    if (!display) return http.reply_error(400, "Wrong display");

    const std::vector<uint8_t> frame = copy_frame(static_cast<GuiDisplayId>(*display));
    std::string text((frame.size() + 2) / 3 * 4 + 1, '\0');
    text.resize(mg_base64_encode(frame.data(), frame.size(), text.data(), text.size()));
    http.reply(200, HTTP_CORS_HEADERS "Content-Type: image/bmp\r\n", text);
}
