/*
 * Registers the GET routes through which a browser sees both displays: the page, each picture as a
 * PNG, and a raw body with both pictures for the page's frames. Each view builds its response when
 * a request arrives, from the picture as it is then, and keeps nothing between requests.
 */
#include "sim/panel/screens.h"

#include "sim/chips/led_matrix.h"
#include "sim/chips/ssd1320.h"
#include "sim/core/panel.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

// The page is part of the program, which therefore runs from anywhere.
asm(".pushsection .rodata\n"
    "panel_page: .incbin \"" PANEL_PAGE "\"\n"
    ".byte 0\n"
    ".popsection");
extern "C" [[gnu::visibility("hidden")]] const char panel_page[];

namespace sim::panel {
namespace {

Response png(std::span<const uint8_t> pixels, unsigned width, unsigned height) {
    Response response{.content_type = "image/png", .body = {}};
    // The lambda captures nothing, so it converts to the plain function pointer that stb takes;
    // the body to append to travels as the context pointer.
    const auto append = [](void* body, void* data, int size) {
        static_cast<std::string*>(body)->append(static_cast<char*>(data),
                                                static_cast<size_t>(size));
    };
    // The channel count follows from the size: 24 bytes for 4 x 2 pixels give 3. The final 0 tells
    // stb that the rows are packed without gaps.
    stbi_write_png_to_func(append, &response.body, static_cast<int>(width),
                           static_cast<int>(height),
                           static_cast<int>(pixels.size() / width / height), pixels.data(), 0);
    return response;
}

/// What the page asks for with each of its frames: both pictures as they are, and the contrast.
Response raw_screens(const LedMatrix& matrix) {
    const auto front = matrix.picture();
    const auto back = oled::picture();
    std::string body{front.begin(), front.end()};
    // The contrast is the last byte, and nothing separates the two pictures, so the reader must
    // know their sizes.
    body.append(back.begin(), back.end()).push_back(static_cast<char>(oled::contrast()));
    return {.content_type = "application/octet-stream", .body = std::move(body)};
}

void add_view(const char* path, std::function<Response()> view) {
    add_route("GET", path, [view](const Request&, const Reply& reply) { reply(view()); });
}

} // namespace

// The views keep a reference to the matrix, which must therefore outlive the routes.
void add_screens(const LedMatrix& matrix) {
    add_view("/", [] {
        // The body is copied up to the first zero byte, hence the one placed after the page.
        return Response{.content_type = "text/html; charset=utf-8", .body = panel_page};
    });
    add_view("/front.png",
             [&] { return png(matrix.picture(), LedMatrix::kWidth, LedMatrix::kHeight); });
    add_view("/back.png", [] { return png(oled::picture(), oled::kWidth, oled::kHeight); });
    add_view("/screens", [&] { return raw_screens(matrix); });
}

} // namespace sim::panel
