/// Pictures from ".image", ".bin" and ".png" files or from memory. Needs the engine's lock.
#pragma once

#include "lib/gfx/object.h"

namespace gfx {

extern const Class image_class;

/// Shows a picture; when the object is larger or smaller than it, centred.
///
/// This is also the canvas: show a `DrawBuffer`'s bitmap, draw on its surface with a `Painter`,
/// `set_pixel` or by hand, and call `invalidate`.
class Image : public Object {
public:
    explicit Image(Object* parent, const Class& kind = image_class);

    /// Loads through the image cache. Shows nothing and answers false when `path` is null or the
    /// file cannot be decoded.
    bool set_source(const char* path);
    /// The pixels are borrowed until the next source is set, and read afresh at every redraw.
    void set_source(const Bitmap& bitmap);
    void clear_source();
    bool has_source() const { return bitmap_.data != nullptr; }
    /// Stretches the picture over the object, without smoothing.
    void set_stretch(bool stretch);

protected:
    void draw(const Painter& painter) override;
    Point own_size(Coord width_limit) const override;

private:
    std::shared_ptr<const DrawBuffer> file_;
    Bitmap bitmap_;
    bool stretch_ = false;
};

/// Makes the next use of `path` read the file again.
void drop_cached_image(std::string_view path);

/// The width and height that an image file states, if it is one. Needs no lock.
std::optional<Point> read_image_size(const char* path);

} // namespace gfx
