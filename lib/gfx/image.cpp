/*
 * Shows a bitmap that is either borrowed from the caller or decoded from a file. Decoded files are
 * shared: a list finds them by path, and the objects showing them hold the ownership. In an object
 * `bitmap_` describes the pixels to draw, while `file_` only keeps them alive, so the two have to
 * change together.
 */
#include "lib/gfx/image.h"

#include "lib/gfx/engine.h"
#include "lib/gfx/image_file.h"

#include <string>

namespace gfx {
namespace {

struct CachedImage;

/// The decoded files that some object shows. A picture goes with its last user.
std::vector<CachedImage*> cache;

// Enters itself in the list and leaves it when destroyed. The list holds plain pointers, which own
// nothing; `shared_from_this` turns one into a share again.
struct CachedImage : std::enable_shared_from_this<CachedImage> {
    CachedImage(std::string_view file, DrawBuffer decoded)
        : path{file}, pixels{std::move(decoded)} {
        cache.push_back(this);
    }
    // Finds nothing to erase if `drop_cached_image` was there first.
    ~CachedImage() { std::erase(cache, this); }
    CachedImage(const CachedImage&) = delete;
    CachedImage& operator=(const CachedImage&) = delete;

    std::string path;
    DrawBuffer pixels;
};

std::shared_ptr<const DrawBuffer> load(const char* path) {
    for (CachedImage* image : cache) {
        // The result points at the pixels but shares the ownership of the whole entry.
        if (image->path == path) return {image->shared_from_this(), &image->pixels};
    }
    const std::optional<std::vector<uint8_t>> file = read_file(path);
    std::optional<DrawBuffer> pixels = file ? decode_image(*file) : std::nullopt;
    // Failures are not remembered, so the next call tries the file again.
    if (!pixels) {
        warn("Cannot load image: ", path);
        return nullptr;
    }
    const auto image = std::make_shared<CachedImage>(path, std::move(*pixels));
    return {image, &image->pixels};
}

} // namespace

const Class image_class{.name = "image", .base = &object_class};

Image::Image(Object* parent, const Class& kind) : Object{parent, kind} {}

bool Image::set_source(const char* path) {
    // The old picture is still held during the load, so setting the same path again finds it in
    // the cache.
    std::shared_ptr<const DrawBuffer> file = path != nullptr ? load(path) : nullptr;
    set_source(file != nullptr ? file->bitmap() : Bitmap{});
    // Must follow the call above, which resets `file_`.
    file_ = std::move(file);
    return has_source();
}

void Image::set_source(const Bitmap& bitmap) {
    // Only another size affects the layout, but the pixels may differ in any case, so the redraw
    // is unconditional.
    if (bitmap.area() != bitmap_.area()) request_layout();
    bitmap_ = bitmap;
    file_.reset();
    invalidate();
}

void Image::clear_source() {
    set_source(Bitmap{});
}

void Image::set_stretch(bool stretch) {
    stretch_ = stretch;
    invalidate();
}

void Image::draw(const Painter& painter) {
    if (!has_source()) return;
    Area area = inner_area();
    if (!stretch_) {
        // A larger picture gets a negative offset: 140 pixels in an object of 100 start 20 to its
        // left.
        area = bitmap_.area().moved(area.x1 + (area.width() - bitmap_.width) / 2,
                                    area.y1 + (area.height() - bitmap_.height) / 2);
    }
    painter.draw_bitmap(area, bitmap_,
                        {.opacity = get(prop::image_opacity),
                         .recolor = get(prop::image_recolor),
                         .recolor_opacity = get(prop::image_recolor_opacity)});
}

Point Image::own_size(Coord) const {
    return {bitmap_.width, bitmap_.height};
}

void drop_cached_image(std::string_view path) {
    // Only the list forgets the picture; objects that show it keep it through `file_`.
    std::erase_if(cache, [path](const CachedImage* image) { return image->path == path; });
}

std::optional<Point> read_image_size(const char* path) {
    const auto start = read_file_start(path, kImageHeaderSize);
    return start ? decode_image_size(*start) : std::nullopt;
}

} // namespace gfx
